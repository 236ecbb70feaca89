#include "module/dataaccess/FileDataAccessor.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "families/ErrorSite.h"
#include "families/dataaccess/DataAccessErrors.h"
#include "platform/base/LockableFile.h"

namespace dataaccesshal {

namespace {

namespace fs = std::filesystem;

// The stored number: whole text as unsigned decimal; nothing readable, or more than 64
// bits, is no number.
bool parseSequence(const std::string& text, uint32_t& out) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  if (i == text.size() || text[i] < '0' || text[i] > '9') return false;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

// The partition number at the start of a file name, as formatted hexadecimal input reads
// it: 0 without a number, 0xFFFFFFFF when it does not fit.
uint32_t parseHexPrefix(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i])) != 0) ++i;
  if (i + 1 < name.size() && name[i] == '0' && (name[i + 1] == 'x' || name[i + 1] == 'X')) i += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (; i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i])) != 0; ++i) {
    const char c = name[i];
    const uint64_t digit =
        static_cast<uint64_t>(c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
    value = value * 16 + digit;
    if (value > UINT32_MAX) overflow = true;
    if (overflow) value = UINT32_MAX;
  }
  return overflow ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::string systemMessage(int errnoValue) {
  char buffer[256];
  return std::string(strerror_r(errnoValue, buffer, sizeof buffer));
}

// The sequence file of one partition, opened, locked and read (steps shared by read,
// write and delete). Unlocked and closed at the end of the scope, whatever happens.
class SequenceFile {
 public:
  SequenceFile(const std::string& directory, const std::string& path) {
    if (!directory.empty()) fs::create_directories(directory);
    file_ = std::make_unique<kxjsonconfig::LockableFile>(path.c_str(), true, KXHAL_COMPONENT);
    file_->lock();
    try {
      uint32_t value = 0;
      bool readable = false;
      try {
        readable = readNumber(value);
      } catch (...) {
        readable = false;
      }
      // A missing or damaged number starts the count again at 1.
      if (!readable) store(1);
      if (!readNumber(value)) throw std::runtime_error("sequence file holds no number");
      current_ = value;
    } catch (...) {
      file_->unlock();
      throw;
    }
  }
  ~SequenceFile() { file_->unlock(); }
  SequenceFile(const SequenceFile&) = delete;
  SequenceFile& operator=(const SequenceFile&) = delete;

  uint32_t current() const { return current_; }

  // Ten zero-filled decimal digits and a zero byte.
  void store(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%.10u", value);
    file_->write(text, text + 11);
  }

 private:
  bool readNumber(uint32_t& value) {
    std::string text;
    file_->read(text);
    return parseSequence(text, value);
  }

  std::unique_ptr<kxjsonconfig::LockableFile> file_;
  uint32_t current_ = 0;
};

bool pathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Writes all bytes; false with errno set on failure.
bool writeAll(int fd, const uint8_t* data, uint64_t size) {
  while (size != 0) {
    const size_t chunk = size > (1u << 30) ? (1u << 30) : static_cast<size_t>(size);
    const ssize_t n = ::write(fd, data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

bool readAll(int fd, uint8_t* data, uint64_t size) {
  while (size != 0) {
    const size_t chunk = size > (1u << 30) ? (1u << 30) : static_cast<size_t>(size);
    const ssize_t n = ::read(fd, data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;  // the file ended before its measured size
      return false;
    }
    data += n;
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

// Makes a rename durable; best effort.
void syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The directory part of a path ("" for a bare name, "/" for a file of the root).
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

// The file a write of `path` replaces: `path` itself, or the end of its chain of symbolic
// links, so that the links stay links and the data lands where they point. A missing end is
// created by the write. False with errno set when the chain cannot be followed.
bool resolveWriteTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinkHops) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> text(256);
    ssize_t n = 0;
    while ((n = ::readlink(target.c_str(), text.data(), text.size())) >= 0 &&
           static_cast<size_t>(n) == text.size() && text.size() < (1u << 16)) {
      text.resize(text.size() * 2);
    }
    if (n < 0) return false;
    if (n == 0 || static_cast<size_t>(n) == text.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(text.data(), static_cast<size_t>(n));
    if (link[0] == '/') {
      target = link;
    } else {
      const std::string base = directoryOf(target);
      target = base.empty() ? link : (base == "/" ? base + link : base + "/" + link);
    }
  }
}

// Gives the new file the owner (where this process may set it) and the permissions of the
// file it replaces; a new partition keeps the ordinary create mode. Owner first: a change
// of owner clears the set-id bits that the mode then restores.
bool carryOverOwnerAndMode(int fd, const std::string& replaced) {
  struct stat st;
  if (::stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

}  // namespace

FileDataAccessor::FileDataAccessor(std::string directory, std::string name)
    : directory_(std::move(directory)), name_(std::move(name)) {}

std::string FileDataAccessor::join(const char* fileName) const {
  if (directory_.empty()) return fileName;
  if (directory_.back() == '/') return directory_ + fileName;
  return directory_ + "/" + fileName;
}

std::string FileDataAccessor::partitionFilePath(uint32_t partitionId) const {
  if (partitionId == 0) return directory_;
  char name[16];
  snprintf(name, sizeof name, "%08x.bin", partitionId);
  return join(name);
}

std::string FileDataAccessor::sequenceFilePath(uint32_t partitionId) const {
  if (partitionId == 0) return directory_;
  char name[16];
  snprintf(name, sizeof name, "seq_%08x", partitionId);
  return join(name);
}

void FileDataAccessor::getDescriptor(AccessorDescriptor* descriptor) {
  if (descriptor == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  descriptor->type = 1;
  descriptor->name = name_;
}

void FileDataAccessor::getPartitionList(uint32_t* partitionIds, uint64_t* count) {
  if (count == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  std::vector<uint32_t> found;
  std::error_code ec;
  if (!directory_.empty() && fs::is_directory(directory_, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
      std::error_code typeError;
      if (!fs::is_regular_file(entry.path(), typeError)) continue;  // follows symbolic links
      const std::string fileName = entry.path().filename().string();
      const size_t dot = fileName.rfind('.');
      const std::string extension = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
      if (strcasecmp(extension.c_str(), "bin") != 0) continue;
      found.push_back(parseHexPrefix(fileName));
    }
  }
  const uint64_t n = found.size();
  if (partitionIds != nullptr && *count < n) {
    *count = n;
    KXHAL_RAISE_WITH(kxmxl::kErrorReadBufferTooSmall, translated());
  }
  if (partitionIds != nullptr && n != 0) memcpy(partitionIds, found.data(), n * sizeof(uint32_t));
  *count = n;
}

void FileDataAccessor::getPartitionPath(uint32_t partitionId, char* path, uint64_t* pathSize) {
  if (pathSize == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const std::string text = partitionFilePath(partitionId);
  const uint64_t needed = static_cast<uint64_t>(text.size()) + 1;
  if (path != nullptr) {
    if (*pathSize < needed) KXHAL_RAISE_WITH(kxmxl::kErrorBufferTooSmallForString, translated());
    memcpy(path, text.c_str(), needed);
  }
  *pathSize = needed;
}

void FileDataAccessor::readPartition(uint32_t partitionId, void* buffer, uint64_t* size,
                                     uint32_t* sequenceNumber) {
  if (size == nullptr || sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const uint64_t capacity = *size;
  SequenceFile sequence(directory_, sequenceFilePath(partitionId));
  const std::string path = partitionFilePath(partitionId);

  if (!pathExists(path)) {
    if (capacity != 0)
      KXHAL_RAISE_WITH(
          kxmxl::kErrorInvalidStorage,
          translated(elaboration(
              "Partition does not exist - Create it by calling readPartition() first querying the "
              "size to obtain a sequence number.")));
    *sequenceNumber = sequence.current();
    return;
  }

  // Only a regular file holds a partition; anything else cannot be opened as one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    closeQuietly(fd);
    fd = -1;
  }
  if (fd < 0) {
    *size = 0;
    if (capacity != 0)
      KXHAL_RAISE_WITH(kxmxl::kErrorInvalidStorage,
                       translated(elaboration("Could not open file: "), elaboration(path.c_str()), empty()));
    *sequenceNumber = sequence.current();
    return;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    closeQuietly(fd);
    KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault,
                     translated(elaboration("File Size Exceeded: "), elaboration(path.c_str()), empty()));
  }
  const uint64_t fileSize = static_cast<uint64_t>(end);
  if (buffer != nullptr) {
    if (fileSize > capacity) {
      closeQuietly(fd);
      KXHAL_RAISE_WITH(kxmxl::kErrorReadBufferTooSmall, translated());
    }
    // Exactly the measured size, never more.
    if (::lseek(fd, 0, SEEK_SET) != 0 || !readAll(fd, static_cast<uint8_t*>(buffer), fileSize)) {
      const std::string message = systemMessage(errno);
      closeQuietly(fd);
      KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault,
                       translated(elaboration("File Read failure: "), elaboration(path.c_str()), empty(),
                                  elaboration(message.c_str())));
    }
  }
  *size = fileSize;
  closeQuietly(fd);
  *sequenceNumber = sequence.current();
}

void FileDataAccessor::writePartition(uint32_t partitionId, bool hardCopy, const void* data, uint64_t size,
                                      uint32_t* sequenceNumber) {
  if (!hardCopy)
    KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault,
                     translated(elaboration("File data accessor does not support soft copies")));
  if (partitionId == 0)
    KXHAL_RAISE_WITH(kxmxl::kErrorOutOfRange,
                     translated(elaboration("Cannot write partition"), requestedZero()));
  if (sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (size != 0 && data == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  SequenceFile sequence(directory_, sequenceFilePath(partitionId));
  const uint32_t s = sequence.current();
  if (s != *sequenceNumber)
    KXHAL_RAISE_WITH(kxmxl::kErrorStorageAlteredPriorToSave,
                     translated(elaboration("Incorrect Sequence Number")));

  // The new contents go to a temporary file beside the file they replace, reach the disk,
  // and replace it in one rename: a crash or a short write never leaves a torn partition,
  // and the number advances only after the new contents are in place. The temporary name
  // ends in ".tmp", so a file left by a killed write is never listed or read as a partition.
  const std::string path = partitionFilePath(partitionId);
  if (!directory_.empty()) fs::create_directories(directory_);
  std::string target;
  std::string temporary;
  int fd = -1;
  if (resolveWriteTarget(path, target)) {
    temporary = target + ".tmp";
    // Whatever a killed write left there (any mode, even a link) is replaced, never
    // written through.
    (void)::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd < 0)
    KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault,
                     translated(elaboration("File Write failure: "), elaboration(path.c_str()), empty(),
                                elaboration("File path may not have permission to write.")));
  bool ok = carryOverOwnerAndMode(fd, target) && writeAll(fd, static_cast<const uint8_t*>(data), size) &&
            ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    (void)::unlink(temporary.c_str());
    const std::string message = systemMessage(failure);
    KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault,
                     translated(elaboration("File Write failure: "), elaboration(path.c_str()), empty(),
                                elaboration(message.c_str())));
  }
  syncDirectory(directoryOf(target));

  const uint32_t next = s + 1;  // wraps to 0 after 4294967295
  sequence.store(next);
  *sequenceNumber = next;
}

void FileDataAccessor::flushPartition(uint32_t) {
  KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault, translated());
}

void FileDataAccessor::deletePartition(uint32_t partitionId, uint32_t* sequenceNumber) {
  if (partitionId == 0)
    KXHAL_RAISE_WITH(kxmxl::kErrorOutOfRange,
                     translated(elaboration("Cannot delete partition"), requestedZero()));
  if (sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  SequenceFile sequence(directory_, sequenceFilePath(partitionId));
  const std::string path = partitionFilePath(partitionId);
  if (!pathExists(path)) return;
  (void)::unlink(path.c_str());  // a failed removal is not reported
  const uint32_t next = sequence.current() + 1;
  sequence.store(next);
  *sequenceNumber = next;
}

}  // namespace dataaccesshal
