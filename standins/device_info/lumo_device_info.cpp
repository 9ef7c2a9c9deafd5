// GetSystemInfoJson: a UTF-8 JSON object with the sections "os", "baseboard" and "cpu", built from
// the DMI files, /etc/machine-id, /proc/cpuinfo and os-release. The text lives as long as the library.
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// Returns the file's first line with any trailing newline, carriage return and spaces removed. A
// missing or unreadable file gives an empty string, which `quoted` turns into "".
std::string readFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Returns the value of the first line that starts with key followed by '=', so "NAME" does not
// match a "PRETTY_NAME=" line. A double-quoted value loses only the enclosing pair. A missing key
// or file gives an empty string.
std::string osRelease(const std::string& key) {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// Returns the text after the colon of the first line that starts with key, with leading spaces
// removed and trailing ones kept. It reopens /proc/cpuinfo on every call, so only the first
// processor's block is ever read.
std::string cpuField(const std::string& key) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return {};
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// Every value is read on its own, so one missing source only leaves its own field empty.
// ProcessorId stays "" when /proc/cpuinfo has no "cpuid level" line. Otherwise it joins vendor_id,
// cpu family, model and stepping with hyphens.
std::string build() {
    // Unreadable DMI files (they need root) simply give empty values.
    std::ostringstream json;
    json << "{\"os\":{"
         << "\"Caption\":" << quoted(osRelease("PRETTY_NAME")) << ","
         << "\"Version\":" << quoted(readFirstLine("/proc/sys/kernel/osrelease")) << ","
         << "\"UUID\":" << quoted(readFirstLine("/sys/class/dmi/id/product_uuid")) << ","
         << "\"MachineGuid\":" << quoted(readFirstLine("/etc/machine-id")) << "},"
         << "\"baseboard\":{"
         << "\"Manufacturer\":" << quoted(readFirstLine("/sys/class/dmi/id/board_vendor")) << ","
         << "\"Product\":" << quoted(readFirstLine("/sys/class/dmi/id/board_name")) << ","
         << "\"SerialNumber\":" << quoted(readFirstLine("/sys/class/dmi/id/board_serial")) << "},"
         << "\"cpu\":{"
         << "\"Name\":" << quoted(cpuField("model name")) << ","
         << "\"ProcessorId\":"
         << quoted(cpuField("cpuid level").empty() ? ""
                                                   : cpuField("vendor_id") + "-" + cpuField("cpu family") +
                                                         "-" + cpuField("model") + "-" + cpuField("stepping"))
         << "}}";
    return json.str();
}

}  // namespace

// The text is built on the first call only, and concurrent first callers wait for that single
// build. The static string is never changed afterwards, so the returned pointer stays the same
// across calls and must not be freed.
extern "C" __attribute__((visibility("default"))) const char* GetSystemInfoJson() {
    static std::once_flag once;
    static std::string text;
    std::call_once(once, [] { text = build(); });
    return text.c_str();
}
