#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>
#include <system_error>

namespace tavik::cli {

// An option that takes one whole number from min to max, written in plain
// decimal and nothing else: CLI11's own conversion would read "0x10" as 16,
// wrap a negative number or clamp one that is too large. store(value) keeps
// it. An empty value is missing; anything else that is not such a number is
// one line naming the option and the range.
template <class T, class Store>
CLI::Option* AddNumberOption(CLI::App& command, const std::string& name, T min, T max, Store store,
                             const std::string& help) {
  return command.add_option_function<std::string>(
      name,
      [=](const std::string& text) {
        if (text.empty()) throw CLI::ValidationError(name, "the value is missing");
        T value{};
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error != std::errc() || stop != end || value < min || value > max)
          throw CLI::ValidationError(name, "must be a whole number from " + std::to_string(min) + " to " +
                                               std::to_string(max) + ", not '" + text + "'");
        store(value);
      },
      help);
}

}  // namespace tavik::cli
