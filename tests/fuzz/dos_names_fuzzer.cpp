// Names between the host and DOS: every host name comes back from its DOS name unchanged, a DOS
// name holds none of the bytes DOS forbids, the copy-free DosNameOf agrees with DosNameFromHost,
// no DOS name maps to a host name holding "/" or NUL that it does not hold itself (an escaped
// one would reach past its path component), and a parameter typed in printable ASCII is itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/codec/dos_names.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::string host_name(input);
  for (char& c : host_name) {
    if (c == '/' || c == '\0') c = '_';
  }
  const std::string dos = vorn::DosNameFromHost(host_name);
  for (char c : dos) {
    const auto u = static_cast<uint8_t>(c);
    FUZZ_CHECK(c != '\\' && c != ':' && u >= 32 && u != 127);
  }
  FUZZ_CHECK(vorn::HostNameFromDos(dos) == host_name);
  std::string storage;
  FUZZ_CHECK(vorn::DosNameOf(host_name, storage) == dos);

  const std::string back = vorn::HostNameFromDos(input);
  FUZZ_CHECK(back.find('/') == std::string::npos || input.find('/') != std::string_view::npos);
  FUZZ_CHECK(back.find('\0') == std::string::npos || input.find('\0') != std::string_view::npos);

  // A parameter typed in printable ASCII reaches the program as typed, separators and "|" too.
  bool printable = true;
  for (char c : input) printable = printable && c >= 32 && c < 127;
  if (printable) FUZZ_CHECK(vorn::DosParamFromHost(input) == input);
  return 0;
}
