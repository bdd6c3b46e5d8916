// tavrelle-meter-helper: the only program that runs libsigrok. The meters library starts
// it for each job and reads what it writes (meters/helper_protocol.hpp); when the job ends
// it is killed, so nothing libsigrok does (a recv() that never returns, a session that
// spins) can hold up the program that asked.
//   tavrelle-meter-helper drivers
//   tavrelle-meter-helper scan METER-TEXT
//   tavrelle-meter-helper read METER-TEXT
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libsigrokcxx/libsigrokcxx.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "meters/helper_protocol.hpp"
#include "meters/meter_text.hpp"

namespace {

namespace protocol = tav::meters::helper;
using sigrok::ConfigKey;

std::mutex writeMutex;

void Say(const std::vector<std::string_view>& fields) {
  const std::string line = protocol::Line(fields) + "\n";
  std::lock_guard lock(writeMutex);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(1, line.data() + done, line.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::_exit(1);  // the job is gone
    }
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void Fail(std::string_view kind, std::string_view detail) {
  Say({"fail", kind, detail});
  ::_exit(1);
}

// libsigrok's own words of trouble, kept for the reason of an empty scan; while reading,
// an error means the session is failing, and nothing it delivers from then on counts.
std::mutex logMutex;
std::vector<std::string> logErrors;
bool reading = false;

bool Mentions(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (text.find(w) != std::string::npos) return true;
  }
  return false;
}

void OnLog(const sigrok::LogLevel* level, std::string message) {
  // For trying a meter by hand: the helper's standard error is not shown otherwise.
  static const bool show = std::getenv("TAVRELLE_METER_HELPER_LOG") != nullptr;
  if (show) std::fprintf(stderr, "%s\n", message.c_str());
  // A SCPI connection that the meter closed reads as an empty answer, which the driver
  // passes on as 0 V before its next send fails: that answer already ends the reading.
  if (reading && message.starts_with("scpi: Got response: '', length 0"))
    Fail(protocol::kLost, "the connection closed");
  if (level->id() > SR_LOG_WARN) return;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  std::lock_guard lock(logMutex);
  if (reading && level->id() <= SR_LOG_ERR) Fail(protocol::kLost, message);
  if (logErrors.size() < 50) logErrors.push_back(message);
}

// The parent closes our standard input when it is done with us (or dies); a serial port
// that disappears ends the reading even when the driver would poll it on forever.
void Watch(std::string port) {
  std::thread([port = std::move(port)] {
    while (true) {
      pollfd fd{0, POLLIN, 0};
      if (::poll(&fd, 1, 200) > 0) {
        char c;
        if (::read(0, &c, 1) <= 0) ::_exit(0);
      }
      struct stat st {};
      if (!port.empty() && ::stat(port.c_str(), &st) != 0) Fail(protocol::kLost, port);
    }
  }).detach();
}

std::shared_ptr<sigrok::Driver> FindDriver(sigrok::Context& context, const std::string& name) {
  auto drivers = context.drivers();
  const auto it = drivers.find(name);
  if (it == drivers.end()) Fail(protocol::kUnknownDriver, name);
  return it->second;
}

bool IsMultimeter(sigrok::Driver& driver) {
  try {
    return driver.config_keys().count(ConfigKey::MULTIMETER) > 0;
  } catch (const sigrok::Error&) {
    return false;
  }
}

std::string SerialPort(const tav::meters::MeterText& meter) {
  const std::string* conn = meter.option("conn");
  return conn != nullptr && conn->starts_with("/") ? *conn : "";
}

struct Found {
  std::shared_ptr<sigrok::HardwareDevice> device;
  std::vector<std::shared_ptr<sigrok::HardwareDevice>> all;
  std::map<const ConfigKey*, Glib::VariantBase> deviceOptions;  // set after opening
};

Found ScanFor(sigrok::Context& context, const std::string& text) {
  const auto parsed = tav::meters::ParseMeterText(text);
  if (!parsed.meter) Fail(protocol::kBadOption, parsed.error);
  const auto& meter = *parsed.meter;
  auto driver = FindDriver(context, meter.driver);
  if (!IsMultimeter(*driver)) Fail(protocol::kNotMultimeter, meter.driver);

  const std::string port = SerialPort(meter);
  if (!port.empty()) {
    struct stat st {};
    if (::stat(port.c_str(), &st) != 0) Fail(protocol::kNoDevice, port);
    if (::access(port.c_str(), R_OK | W_OK) != 0 && errno == EACCES) Fail(protocol::kSerialPermission, port);
  }
  // libserialport finds a port in sysfs by its name under /dev, so a stable link such as
  // /dev/serial/by-id/... is handed over as the device it points to.
  std::string realPort;
  if (!port.empty()) {
    if (char* real = ::realpath(port.c_str(), nullptr)) {
      realPort = real;
      std::free(real);
    }
  }

  Found found;
  std::map<const ConfigKey*, Glib::VariantBase> scanOptions;
  const auto scanKeys = driver->scan_options();
  for (const auto& [key, value] : meter.options) {
    const ConfigKey* configKey = nullptr;
    try {
      configKey = ConfigKey::get_by_identifier(key);
    } catch (const sigrok::Error&) {
    } catch (const std::exception&) {
    }
    if (configKey == nullptr) Fail(protocol::kBadOption, "unknown option " + key);
    Glib::VariantBase parsedValue;
    try {
      parsedValue = configKey->parse_string(key == "conn" && !realPort.empty() ? realPort : value);
    } catch (const std::exception&) {
      Fail(protocol::kBadOption, "the option " + key + " takes no value like that");
    }
    (scanKeys.count(configKey) > 0 ? scanOptions : found.deviceOptions)[configKey] = parsedValue;
  }
  try {
    found.all = driver->scan(scanOptions);
  } catch (const sigrok::Error& e) {
    Fail(protocol::kOther, e.what());
  }
  if (found.all.empty()) {
    std::lock_guard lock(logMutex);
    for (const auto& message : logErrors) {
      if (Mentions(message, {"Permission denied", "LIBUSB_ERROR_ACCESS", "Access denied"})) {
        if (!port.empty()) Fail(protocol::kSerialPermission, port);
        Fail(protocol::kUsbPermission, message);
      }
    }
    const std::string* conn = meter.option("conn");
    Fail(protocol::kNoDevice, conn != nullptr ? *conn : "");
  }
  found.device = found.all.front();
  return found;
}

std::string DeviceText(const std::string& text, sigrok::HardwareDevice& device) {
  const auto parsed = tav::meters::ParseMeterText(text);
  std::string out = parsed.meter->driver;
  // libsigrok names a network connection "tcp-raw/HOST:PORT"; a meter text writes it as
  // conn takes it, "tcp-raw/HOST/PORT".
  std::string conn = device.connection_id();
  if (conn.starts_with("tcp-") || conn.starts_with("vxi/")) {
    const auto colon = conn.rfind(':');
    if (colon != std::string::npos && conn.find('/') < colon) conn[colon] = '/';
  }
  if (parsed.meter->option("conn") == nullptr && !conn.empty()) out += ":conn=" + conn;
  for (const auto& [key, value] : parsed.meter->options) out += ":" + key + "=" + value;
  return out;
}

std::string Describe(sigrok::HardwareDevice& device) {
  std::string d;
  for (const std::string& part : {device.vendor(), device.model(), device.version(), device.connection_id()}) {
    if (part.empty()) continue;
    if (!d.empty()) d += ' ';
    d += part;
  }
  return d;
}

const char* UnitSymbol(const sigrok::Unit* unit) {
  switch (unit->id()) {
    case SR_UNIT_VOLT:
      return "V";
    case SR_UNIT_AMPERE:
      return "A";
    case SR_UNIT_OHM:
      return "\xCE\xA9";
    case SR_UNIT_FARAD:
      return "F";
    case SR_UNIT_HERTZ:
      return "Hz";
    case SR_UNIT_CELSIUS:
      return "\xC2\xB0"
             "C";
    case SR_UNIT_PERCENTAGE:
      return "%";
    default:
      return "";
  }
}

// Empty when the sample is DC volts; else what the meter measures instead.
std::string Problem(const sigrok::Quantity* mq, const sigrok::Unit* unit,
                    const std::vector<const sigrok::QuantityFlag*>& flags) {
  bool ac = false, dc = false, diode = false;
  for (const auto* f : flags) {
    ac = ac || f->id() == SR_MQFLAG_AC;
    dc = dc || f->id() == SR_MQFLAG_DC;
    diode = diode || f->id() == SR_MQFLAG_DIODE;
  }
  const std::string kind = ac && dc ? "AC+DC " : ac ? "AC " : "";
  switch (mq->id()) {
    case SR_MQ_VOLTAGE:
      if (diode) return "measures a diode";
      if (ac) return "measures " + kind + "volts";
      if (unit->id() != SR_UNIT_VOLT) return "measures volts in another unit";
      return "";
    case SR_MQ_CURRENT:
      return "measures " + kind + "current";
    case SR_MQ_RESISTANCE:
      return "measures resistance";
    case SR_MQ_CAPACITANCE:
      return "measures capacitance";
    case SR_MQ_FREQUENCY:
      return "measures frequency";
    case SR_MQ_TEMPERATURE:
      return "measures temperature";
    case SR_MQ_CONTINUITY:
      return "measures continuity";
    case SR_MQ_DUTY_CYCLE:
      return "measures duty cycle";
    case SR_MQ_CONDUCTANCE:
      return "measures conductance";
    case SR_MQ_POWER:
      return "measures power";
    default:
      return "measures something other than DC volts";
  }
}

void OnPacket(const std::shared_ptr<sigrok::Packet>& packet) {
  if (packet->type() != sigrok::PacketType::ANALOG) return;
  auto analog = std::dynamic_pointer_cast<sigrok::Analog>(packet->payload());
  if (!analog || analog->num_samples() == 0) return;
  const auto channels = analog->channels();
  std::vector<float> values(static_cast<std::size_t>(analog->num_samples()) * (channels.empty() ? 1 : channels.size()));
  analog->get_data_as_float(values.data());
  float v = values[0];
  // SCPI meters say 9.9E37 for an overload.
  if (std::isnan(v) || std::fabs(v) >= 9.8e37f) v = INFINITY;
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v);
  Say({"sample", std::string_view(text, static_cast<std::size_t>(r.ptr - text)), UnitSymbol(analog->unit()),
       Problem(analog->mq(), analog->unit(), analog->mq_flags())});
}

int Drivers(sigrok::Context& context) {
  for (const auto& [name, driver] : context.drivers()) {
    if (IsMultimeter(*driver)) Say({"driver", name, driver->long_name()});
  }
  Say({"end"});
  return 0;
}

int Scan(sigrok::Context& context, const std::string& text) {
  const Found found = ScanFor(context, text);
  for (const auto& device : found.all) Say({"device", DeviceText(text, *device), Describe(*device)});
  Say({"end"});
  return 0;
}

int Read(sigrok::Context& context, const std::string& text) {
  const auto parsed = tav::meters::ParseMeterText(text);
  if (parsed.meter) Watch(SerialPort(*parsed.meter));
  Found found = ScanFor(context, text);
  try {
    found.device->open();
    for (const auto& [key, value] : found.deviceOptions) found.device->config_set(key, value);
    auto session = context.create_session();
    session->add_device(found.device);
    session->add_datafeed_callback(
        [](std::shared_ptr<sigrok::Device>, std::shared_ptr<sigrok::Packet> packet) { OnPacket(packet); });
    {
      std::lock_guard lock(logMutex);
      reading = true;
    }
    session->start();
    session->run();
  } catch (const sigrok::Error& e) {
    Fail(protocol::kOther, e.what());
  }
  // The session ended by itself: the meter is gone.
  Fail(protocol::kLost, "");
}

}  // namespace

int main(int argc, char** argv) {
  // A SCPI meter that drops the connection must give an error, not end us unheard.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    auto context = sigrok::Context::create();
    context->set_log_level(sigrok::LogLevel::SPEW);
    context->set_log_callback(OnLog);
    // _exit: a helper that is done owes libsigrok no tidy teardown.
    if (command == "drivers" && argc == 2) ::_exit(Drivers(*context));
    if (command == "scan" && argc == 3) ::_exit(Scan(*context, argv[2]));
    if (command == "read" && argc == 3) ::_exit(Read(*context, argv[2]));
    Fail(protocol::kOther, "usage: tavrelle-meter-helper drivers | scan METER | read METER");
  } catch (const std::exception& e) {
    Fail(protocol::kOther, e.what());
  }
}
