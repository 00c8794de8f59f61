#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

// For loaders that take a path: each input is written to the same file in a folder of this run's own.
class InputFile {
 public:
  struct Beside {
    char const* name;
    std::string text;
  };
  // `beside`: files the inputs may name, written next to the input's.
  explicit InputFile(std::string const& name, std::initializer_list<Beside> beside = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "guestwatch-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    dir_ = pattern;
    path_ = (dir_ / name).string();
    for (Beside const& b : beside) std::ofstream(dir_ / b.name) << b.text;
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  InputFile(InputFile const&) = delete;
  InputFile& operator=(InputFile const&) = delete;

  // The path, now holding `data`.
  std::string const& is(std::uint8_t const* data, std::size_t size) const {
    written(path_, data, size);
    return path_;
  }
  // Writes the file `name` beside the input's, which the input may name.
  void besideIs(char const* name, std::uint8_t const* data, std::size_t size) const {
    written(dir_ / name, data, size);
  }

 private:
  static void written(std::filesystem::path const& path, std::uint8_t const* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  }

  std::filesystem::path dir_;
  std::string path_;
};
