// A serial bench meter on a pseudo-terminal: a Metex 14-byte meter that answers each "D"
// with its display (polled), or a Voltcraft VC-96 that sends its display all the time
// (streaming). The helper needs serial_shim.so preloaded to open the pty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tav::meters::testing {

class FakeSerialMeter {
 public:
  enum class Protocol { MetexPolled, Vc96Streaming };
  enum class After { Repeat, Cycle, Silent, Vanish };
  struct Display {
    std::string value;        // as the display shows it: "1.2345", "12.34", "OL"
    std::string unit = "V";   // "V", "mV", "Ohm" (VC-96: "V", "mV", "K")
    std::string mode = "DC";  // "DC", "AC", "OH"
  };
  struct Script {
    Protocol protocol;
    std::vector<Display> displays;  // in turn, then what `after` says
    After after = After::Repeat;
  };

  explicit FakeSerialMeter(Script script) : script_(std::move(script)) {
    // Non-blocking: a streaming meter nobody reads must not hang the test when its pty fills.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    port_ = ::ptsname(master_);
    // Held open, so that the master never reads a hang-up between the helper's opens.
    slave_ = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeSerialMeter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    Close();
  }
  FakeSerialMeter(const FakeSerialMeter&) = delete;
  FakeSerialMeter& operator=(const FakeSerialMeter&) = delete;

  bool ok() const { return !port_.empty() && slave_ >= 0; }
  const std::string& port() const { return port_; }
  std::string MeterText() const {
    // A pty passes 8 bits only: a 7-bit protocol is spoken as 8n2 of the same speed.
    return script_.protocol == Protocol::MetexPolled ? "metex-m3640d:conn=" + port_ + ":serialcomm=1200/8n2"
                                                     : "voltcraft-vc96:conn=" + port_;
  }
  int sent() const { return sent_; }
  // The cable pulled: the port goes away (at once for a streaming meter, whose time a
  // test cannot know otherwise).
  void VanishNow() { vanish_ = true; }

 private:
  std::string Packet(const Display& d) const {
    char packet[32];
    if (script_.protocol == Protocol::MetexPolled) {
      std::snprintf(packet, sizeof packet, "%-2.2s%7.7s%-4.4s\r", d.mode.c_str(), d.value.c_str(), d.unit.c_str());
    } else {
      const std::string mode = d.mode == "OH" ? "OHM" : d.mode;
      std::snprintf(packet, sizeof packet, "%-3.3s%6.6s%-2.2s\r\n", mode.c_str(), d.value.c_str(), d.unit.c_str());
    }
    return packet;
  }

  void Close() {
    for (int* fd : {&master_, &slave_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // The next packet, or empty when the meter says nothing more.
  std::string Next() {
    if (next_ >= script_.displays.size()) {
      switch (script_.after) {
        case After::Repeat:
          if (script_.displays.empty()) return "";
          return Packet(script_.displays.back());
        case After::Cycle:
          next_ = 0;
          break;
        case After::Silent:
          return "";
        case After::Vanish:
          Close();
          return "";
      }
    }
    return Packet(script_.displays[next_++]);
  }

  void Send(const std::string& packet) {
    if (packet.empty() || master_ < 0) return;
    if (::write(master_, packet.data(), packet.size()) == static_cast<ssize_t>(packet.size())) ++sent_;
  }

  void Run() {
    while (!stop_ && master_ >= 0) {
      if (vanish_) {
        Close();
        break;
      }
      pollfd p{master_, POLLIN, 0};
      const bool polled = script_.protocol == Protocol::MetexPolled;
      // The VC-96 sends a display every 20 ms; the Metex waits for its "D".
      if (::poll(&p, 1, polled ? 10 : 20) > 0 && (p.revents & POLLIN)) {
        char buffer[64];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        for (ssize_t i = 0; polled && i < n; ++i) {
          if (buffer[i] == 'D') Send(Next());
        }
      } else if (!polled) {
        Send(Next());
      }
    }
  }

  Script script_;
  int master_ = -1, slave_ = -1;
  std::string port_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> vanish_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

}  // namespace tav::meters::testing
