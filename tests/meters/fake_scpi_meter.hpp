// A SCPI bench meter on a local TCP port, as the scpi-dmm driver speaks to one: it answers
// "*IDN?" as a 34405A, "*OPC?", "CONF?" with its function and "READ?" with the next of its
// values, then does what `after` says (by default it repeats the last one).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tav::meters::testing {

class FakeScpiMeter {
 public:
  enum class After { Repeat, Cycle, Silent, Drop };
  struct Script {
    std::string function = "VOLT";  // "VOLT:AC", "RES", ...
    std::vector<double> values;     // READ? answers in turn; a connection starts again at the first
    After after = After::Repeat;
    bool answerIdn = true;  // false: a meter that says nothing at all
  };

  explicit FakeScpiMeter(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listener_, 8) == 0) {
      socklen_t len = sizeof addr;
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
      port_ = ntohs(addr.sin_port);
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeScpiMeter() {
    stop_ = true;
    thread_.join();
    for (auto& t : talks_) t.join();
    ::close(listener_);
  }
  FakeScpiMeter(const FakeScpiMeter&) = delete;
  FakeScpiMeter& operator=(const FakeScpiMeter&) = delete;

  std::string MeterText() const { return "scpi-dmm:conn=tcp-raw/127.0.0.1/" + std::to_string(port_); }
  int connections() const { return connections_; }  // so far
  int open() const { return open_; }                // now

 private:
  // Waits for input on fd while the meter runs; false when it is told to stop.
  bool WaitFor(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitFor(listener_)) {
      const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      ++open_;
      // Each on its own: a reading's helpers may all ask the same meter.
      talks_.emplace_back([this, c] {
        Talk(c);
        ::close(c);
        --open_;
      });
    }
  }

  void Talk(int c) {
    std::string pending;
    std::size_t next = 0;
    char buffer[512];
    while (WaitFor(c)) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      if (n <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string command = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        while (!command.empty() && (command.back() == '\r' || command.back() == ' ')) command.pop_back();
        std::string answer;
        if (!script_.answerIdn) continue;
        if (command == "*IDN?") {
          answer = "Agilent Technologies,34405A,MY00000001,1.0";
        } else if (command == "*OPC?") {
          answer = "1";
        } else if (command == "CONF?") {
          answer = "\"" + script_.function + " +1.000000E+01,+1.000000E-05\"";
        } else if (command == "READ?") {
          if (next >= script_.values.size() && script_.after == After::Drop) return;
          if (script_.values.empty() || (next >= script_.values.size() && script_.after == After::Silent)) continue;
          if (next >= script_.values.size() && script_.after == After::Cycle) next = 0;
          char text[64];
          std::snprintf(text, sizeof text, "%+.8E", script_.values[std::min(next, script_.values.size() - 1)]);
          ++next;
          answer = text;
        } else {
          continue;
        }
        answer += "\n";
        if (::send(c, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return;
      }
    }
  }

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
  std::thread thread_;
  std::vector<std::thread> talks_;  // only the serving thread adds to it
};

}  // namespace tav::meters::testing
