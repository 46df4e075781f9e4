#pragma once
// The codes of failed operations, as the program reports them: the operating system's error
// numbers in the form DOS gave them, and the run time's own codes. Needs nothing above it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

/// The code of an operation: kOk, or what made it fail.
enum IoCode : std::uint16_t {
  kOk = 0,
  // Refused requests, as the operating system numbers them.
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 8,
  kSeekError = 25,      // a seek on what has no positions: a pipe or a terminal
  kLockViolation = 33,  // another program holds a lock on the bytes asked for
  kFileExists = 80,     // a file that must be new exists already
  // The run time's own.
  kPartialRecord = 100,
  kShortWrite = 101,
  kFileNotBound = 102,
  kFileNotOpen = 103,
  kInvalidFormat = 106,  // a text that does not read back as it must (a damaged journal)
  kGeneralFailure = 162,
};

/// The exit status after a break.
constexpr int kBreakStatus = 255;

/// The code for a refused request with the system's error number `error`: errno on POSIX,
/// GetLastError() on Windows. A missing file is kFileNotFound here; the file layer tells a
/// missing folder on the way (kPathNotFound) itself.
IoCode IoCodeOfError(long error);

/// The program's own words for a failure, which a result keeps as a pointer alone: so they
/// must live as long as the program. Only a string literal (or a constant array that lives as
/// long) converts to them; a text that goes, a std::string's or a buffer's, does not compile.
class LastingWords {
 public:
  template <std::size_t N>
  consteval LastingWords(const char (&words)[N])  // NOLINT(google-explicit-constructor)
      : words_(words) {}
  constexpr const char* get() const { return words_; }

 private:
  const char* words_;
};

/// What an operation came to: kOk, or the code of what made it fail together with why, so that
/// the reason travels with the failure to the check that tells it. Why is the system's own
/// error number where the system refused the request, or the program's own words where the
/// program refused it (a file marked read-only). A code, a number and a pointer, returned as
/// cheaply as a code: the words are looked up only when a failure is told.
class IoResult {
 public:
  // A code converts: `return kShortWrite;`.
  constexpr IoResult(IoCode code = kOk) : code_(code) {}  // NOLINT(google-explicit-constructor)
  /// A failure for the program's own reason, in `words`.
  constexpr IoResult(IoCode code, LastingWords words) : code_(code), words_(words.get()) {}
  /// The refusal of a request, for the system's error number `error` (see IoCodeOfError).
  static IoResult Refused(long error) { return {IoCodeOfError(error), error}; }
  /// The refusal with code `code` of a request the system refused with `error`.
  static IoResult Refused(IoCode code, long error) { return {code, error}; }

  constexpr IoCode code() const { return code_; }
  constexpr bool ok() const { return code_ == kOk; }
  /// The program's own words for the failure, or "" where it gave none.
  std::string OwnWords() const { return words_ == nullptr ? std::string() : words_; }
  /// The system's own words for the refusal (strerror on POSIX, FormatMessage on Windows), or
  /// "" where the system refused nothing.
  std::string SystemWords() const;

  friend constexpr bool operator==(IoResult result, IoCode code) { return result.code_ == code; }

 private:
  constexpr IoResult(IoCode code, long error)
      : code_(code), error_(static_cast<std::int32_t>(error)) {}

  IoCode code_ = kOk;
  std::int32_t error_ = 0;  // the system's error number; 0 for none
  const char* words_ = nullptr;
};

}  // namespace host
