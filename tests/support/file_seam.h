#pragma once
// A file of the system's behind the user file's seam, for tests that act as the world does
// between two calls: a board that changes a record, a disk that stores only part of a write.
// Every operation goes to the real file; a test overrides those it stands in for.

#include <string>

#include "host/file.h"

namespace testing_support {

class ForwardingFile : public host::File {
 public:
  bool IsOpen() const override { return file_.IsOpen(); }
  [[nodiscard]] host::IoResult Open(const std::string& name, host::FileAccess access) override {
    return file_.Open(name, access);
  }
  [[nodiscard]] host::IoResult Read(std::span<std::uint8_t> into, std::size_t& got) override {
    return file_.Read(into, got);
  }
  [[nodiscard]] host::IoResult WriteAll(std::string_view bytes, std::size_t& stored) override {
    return file_.WriteAll(bytes, stored);
  }
  [[nodiscard]] host::IoResult ReadAt(std::int64_t offset, std::span<std::uint8_t> into,
                                      std::size_t& got) override {
    return file_.ReadAt(offset, into, got);
  }
  [[nodiscard]] host::IoResult WriteAllAt(std::int64_t offset, std::string_view bytes,
                                          std::size_t& stored) override {
    return file_.WriteAllAt(offset, bytes, stored);
  }
  [[nodiscard]] host::IoResult Lock(std::int64_t offset, std::int64_t length) override {
    return file_.Lock(offset, length);
  }
  void Unlock(std::int64_t offset, std::int64_t length) override { file_.Unlock(offset, length); }
  [[nodiscard]] host::IoResult Seek(std::int64_t position) override { return file_.Seek(position); }
  [[nodiscard]] host::IoResult Position(std::int64_t& position) override {
    return file_.Position(position);
  }
  [[nodiscard]] host::IoResult Size(std::int64_t& size) override { return file_.Size(size); }
  bool MarkedReadOnly() override { return file_.MarkedReadOnly(); }
  bool IsDevice() override { return file_.IsDevice(); }
  host::FileFacts Facts() override { return file_.Facts(); }
  [[nodiscard]] host::IoResult Sync() override { return file_.Sync(); }
  [[nodiscard]] host::IoResult Close() override { return file_.Close(); }

 protected:
  host::HostFile file_;
};

}  // namespace testing_support
