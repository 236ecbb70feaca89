/*
 * Parses INI text from a stdio stream or a memory buffer into an IniDocument of sections and
 * entries, each held by value in an IniList, a malloc-backed growable array addressed by 1-based
 * positions. IniParser splits the bytes into lines (ended by CR, LF, CR LF, LF CR or NUL), turns
 * each line into a section or a key=value entry, and after the last line joins "<name> LineN" runs
 * into single entries. The document then answers lookups by trimmed name, case-sensitive or not by
 * its flag, remembering the last section found. Errors return a code and leave the document
 * cleared; unparsable lines only record the first one's number.
 */
#include "platform/base/IniReader.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kReadBufferSize = 2084;
constexpr size_t kInitialLineSize = 256;

// A fixed set, the same isspace gives in the C locale, so parsing does not change with the process
// locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// [begin, end) without leading and trailing blanks.
void trim(const char*& begin, const char*& end) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
}

// Returns a malloc'd NUL-terminated copy the caller frees, or null when memory runs out; an empty
// range gives an empty string.
char* copyRange(const char* begin, const char* end) {
  const size_t n = static_cast<size_t>(end - begin);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, begin, n);
  copy[n] = '\0';
  return copy;
}

// The length test comes first, so a range that is only a prefix of the stored name, such as "ab"
// against "abc", never matches.
bool sameName(const char* stored, const char* begin, const char* end, bool caseSensitive) {
  const size_t n = static_cast<size_t>(end - begin);
  if (std::strlen(stored) != n) return false;
  return caseSensitive ? std::memcmp(stored, begin, n) == 0 : strncasecmp(stored, begin, n) == 0;
}

// What find compares against: the trimmed range and whether case counts.
struct NameKey {
  const char* begin;
  const char* end;
  bool caseSensitive;
};

// Returns only equal (0) or not (1): find needs no ordering.
int compareSectionName(const void* element, const void* key, size_t, void*) {
  const auto* k = static_cast<const NameKey*>(key);
  return sameName(static_cast<const IniSection*>(element)->name, k->begin, k->end, k->caseSensitive) ? 0 : 1;
}

int compareEntryKey(const void* element, const void* key, size_t, void*) {
  const auto* k = static_cast<const NameKey*>(key);
  return sameName(static_cast<const IniEntry*>(element)->key, k->begin, k->end, k->caseSensitive) ? 0 : 1;
}

// Frees every entry's key and value before the list that holds the entries by value.
void freeEntries(IniList* entries) {
  if (entries == nullptr) return;
  for (uint32_t i = 1; i <= entries->count; ++i) {
    auto* e = static_cast<IniEntry*>(entries->at(i));
    std::free(e->key);
    std::free(e->value);
  }
  IniList::free(entries);
}

// When `key` ends in a blank, the word Line and a decimal number, gives the length
// of the key before that ending (blanks dropped) and whether the number is 1.
bool continuationEnding(const char* key, bool caseSensitive, size_t* baseLength, bool* isOne) {
  // Example: "Path Line02" has its digits from index 9, "Line" from 5 and a blank at 4, so
  // baseLength is 4 ("Path") and isOne is false; "Path Line001" gives isOne true.
  const size_t n = std::strlen(key);
  size_t digits = n;
  while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9') --digits;
  if (digits == n || digits < 5) return false;  // no number, or no room for " Line"
  const char* word = key + digits - 4;
  if (caseSensitive ? std::strncmp(word, "Line", 4) != 0 : strncasecmp(word, "Line", 4) != 0) return false;
  if (!isBlank(word[-1])) return false;
  size_t base = static_cast<size_t>(word - 1 - key);
  while (base > 0 && isBlank(key[base - 1])) --base;
  // A key that is only the ending, such as " Line1", has no base name to join under.
  if (base == 0) return false;
  // Leading zeros are skipped but the last digit is kept, so "Line01" counts as one and "Line0"
  // does not.
  size_t firstDigit = digits;
  while (firstDigit + 1 < n && key[firstDigit] == '0') ++firstDigit;
  *baseLength = base;
  *isOne = firstDigit + 1 == n && key[firstDigit] == '1';
  return true;
}

}  // namespace

// ---------------------------------------------------------------- IniList

IniList* IniList::create(uint32_t elementSize) {
  // Elements are stored by value in one malloc'd block; a zero size is refused, and the list
  // starts empty with no block.
  if (elementSize == 0) return nullptr;
  auto* list = static_cast<IniList*>(std::malloc(sizeof(IniList)));
  if (list == nullptr) return nullptr;
  *list = IniList{kTag, elementSize, 0, 0, nullptr};
  return list;
}

void IniList::free(IniList* list) {
  if (list == nullptr) return;
  std::free(list->data);
  std::free(list);
}

// Positions are 1-based and count + 1 appends. Capacity grows 0, 8, 16, 32, ..., and a count or
// byte total past the limits is reported as out of memory before any allocation.
int IniList::insertBefore(uint32_t position, const void* element) {
  if (position < 1 || position > count + 1) return -1;
  if (count == capacity) {
    // Geometric growth keeps long files linear.
    const uint64_t wanted = capacity < 8 ? 8 : static_cast<uint64_t>(capacity) * 2;
    if (wanted > UINT32_MAX || wanted * elementSize > SIZE_MAX / 2) return kIniErrOutOfMemory;
    void* grown = std::realloc(data, static_cast<size_t>(wanted * elementSize));
    if (grown == nullptr) return kIniErrOutOfMemory;
    data = static_cast<unsigned char*>(grown);
    capacity = static_cast<uint32_t>(wanted);
  }
  unsigned char* slot = data + static_cast<size_t>(position - 1) * elementSize;
  // Shifts the tail up by one element; elements are copied as raw bytes, and the list never frees
  // what an element points to.
  std::memmove(slot + elementSize, slot, static_cast<size_t>(count - (position - 1)) * elementSize);
  std::memcpy(slot, element, elementSize);
  ++count;
  return 0;
}

// Null for 0 or a position past the end, which remove and the lookups rely on.
void* IniList::at(uint32_t position) const {
  if (position < 1 || position > count) return nullptr;
  return data + static_cast<size_t>(position - 1) * elementSize;
}

// copyOut receives the removed bytes so the caller can free what they point to; capacity is kept.
int IniList::remove(uint32_t position, void* copyOut) {
  unsigned char* slot = static_cast<unsigned char*>(at(position));
  if (slot == nullptr) return -1;
  if (copyOut != nullptr) std::memcpy(copyOut, slot, elementSize);
  std::memmove(slot, slot + elementSize, static_cast<size_t>(count - position) * elementSize);
  --count;
  return 0;
}

// Linear scan from start (0 counts as 1); 0 means not found, a value 1-based positions leave free.
// Without a comparator the whole element is compared with memcmp.
uint32_t IniList::find(const void* key, IniListCompare compare, void* context, uint32_t start) const {
  for (uint32_t i = start < 1 ? 1 : start; i <= count; ++i) {
    const void* e = at(i);
    const int r =
        compare != nullptr ? compare(e, key, elementSize, context) : std::memcmp(e, key, elementSize);
    if (r == 0) return i;
  }
  return 0;
}

// ---------------------------------------------------------------- parser

// Splits the byte stream into lines and builds the document from them.
class IniParser {
 public:
  explicit IniParser(IniDocument& document) : doc_(document) {}
  ~IniParser() { std::free(line_); }

  int run(FILE* stream, const char* text, size_t size);

 private:
  int feed(const char* bytes, size_t n);
  int appendByte(char c);
  int endLine();
  int parseLine(const char* line, size_t length);
  int addSection(const char* begin, const char* end);
  int addEntry(const char* keyBegin, const char* keyEnd, const char* valueBegin, const char* valueEnd);
  int joinContinuedValues(IniSection& section);
  // Only the first unparsable line is recorded; later ones leave it as it is.
  void unparsable() {
    if (doc_.firstBadLine_ < 0) doc_.firstBadLine_ = lineNumber_;
  }

  IniDocument& doc_;
  // Bytes of the line being read, not NUL-terminated; lineLength_ counts them.
  char* line_ = nullptr;
  size_t lineLength_ = 0;
  size_t lineCapacity_ = 0;
  char pendingEnd_ = 0;  // CR or LF that ended the previous line
  // Number of the last line ended, 1 for the first, held at INT32_MAX instead of overflowing.
  int32_t lineNumber_ = 0;
  uint32_t current_ = 0;  // position of the section being filled, 0 none
};

int IniParser::run(FILE* stream, const char* text, size_t size) {
  unsigned char head[4];
  size_t headLength;
  if (stream != nullptr) {
    // The first four bytes are read up front to recognise a byte-order mark; a short read is an
    // error only when ferror says so.
    headLength = std::fread(head, 1, sizeof head, stream);
    if (headLength < sizeof head && std::ferror(stream)) return kIniErrRead;
  } else {
    headLength = size < sizeof head ? size : sizeof head;
    if (headLength > 0) std::memcpy(head, text, headLength);
  }
  // UTF-32 marks are tested first, since the little-endian UTF-32 mark begins with the
  // little-endian UTF-16 one.
  if (headLength == 4 && ((head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0) ||
                          (head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF)))
    return kIniErrUnsupportedEncoding;
  if (headLength >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
    return kIniErrUnsupportedEncoding;
  size_t skip = 0;
  // A UTF-8 mark is dropped; the rest is parsed byte by byte.
  if (headLength >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) skip = 3;

  int rc;
  if (stream != nullptr) {
    // The head bytes have already left the stream, so they are fed before the rest.
    rc = feed(reinterpret_cast<const char*>(head) + skip, headLength - skip);
    char buffer[kReadBufferSize];
    while (rc == 0) {
      const size_t n = std::fread(buffer, 1, sizeof buffer, stream);
      if (n == 0) {
        if (std::ferror(stream)) rc = kIniErrRead;
        break;
      }
      rc = feed(buffer, n);
    }
  } else {
    // Handed over in the same chunks as from a file.
    rc = feed(text + skip, headLength - skip);
    // Starts after the head, which was fed already.
    for (size_t at = headLength; rc == 0 && at < size; at += kReadBufferSize)
      rc = feed(text + at, size - at < kReadBufferSize ? size - at : kReadBufferSize);
  }
  // A last line without a line end is ended here.
  if (rc == 0 && lineLength_ > 0) rc = endLine();
  // Continuation runs are joined only once all lines are in, section by section, stopping at the
  // first error.
  for (uint32_t i = 1; rc == 0 && i <= doc_.sections_->count; ++i)
    rc = joinContinuedValues(*static_cast<IniSection*>(doc_.sections_->at(i)));
  return rc;
}

int IniParser::feed(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    // pendingEnd_ survives between calls, so a CR LF split across two chunks is still one line
    // end. Example: "a\r\n\nb" gives lines "a", "" and "b": the LF after CR is skipped and the
    // second LF ends an empty line.
    if (pendingEnd_ != 0) {
      const char previous = pendingEnd_;
      pendingEnd_ = 0;
      // The second character of CR LF or LF CR belongs to the same line end.
      if ((c == '\n' && previous == '\r') || (c == '\r' && previous == '\n')) continue;
    }
    if (c == '\n' || c == '\r' || c == '\0') {
      const int rc = endLine();
      if (rc != 0) return rc;
      // A NUL ends a line but pairs with nothing, so "\0\n" ends two lines.
      pendingEnd_ = c == '\0' ? 0 : c;
    } else {
      const int rc = appendByte(c);
      if (rc != 0) return rc;
    }
  }
  return 0;
}

int IniParser::appendByte(char c) {
  // Keeps at least one byte spare after the line; capacity starts at 256 and doubles, with an
  // overflow guard before each doubling.
  if (lineLength_ + 1 >= lineCapacity_) {
    size_t capacity = lineCapacity_ == 0 ? kInitialLineSize : lineCapacity_;
    while (lineLength_ + 1 >= capacity) {
      if (capacity > SIZE_MAX / 2) return kIniErrOutOfMemory;
      capacity *= 2;
    }
    char* grown = static_cast<char*>(std::realloc(line_, capacity));
    if (grown == nullptr) return kIniErrOutOfMemory;
    line_ = grown;
    lineCapacity_ = capacity;
  }
  line_[lineLength_++] = c;
  return 0;
}

int IniParser::endLine() {
  if (lineNumber_ < INT32_MAX) ++lineNumber_;
  const size_t length = lineLength_;
  // Reset before parsing so the buffer is reused for the next line; an empty line is passed as ""
  // so parseLine never gets a null pointer.
  lineLength_ = 0;
  return parseLine(length > 0 ? line_ : "", length);
}

int IniParser::parseLine(const char* line, size_t length) {
  const char* p = line;
  const char* end = line + length;
  while (p < end && isBlank(*p)) ++p;
  // A ; comments out a line only as its first non-blank character; elsewhere it is part of the
  // text.
  if (p == end || *p == ';') return 0;
  if (*p == '[') {
    // The name runs to the first ] and anything after it is ignored: "[ a ] x" opens section "a".
    const char* close = static_cast<const char*>(std::memchr(p + 1, ']', static_cast<size_t>(end - p - 1)));
    if (close == nullptr) {
      unparsable();
      return 0;
    }
    const char* nameBegin = p + 1;
    const char* nameEnd = close;
    trim(nameBegin, nameEnd);
    if (nameBegin == nameEnd) {
      unparsable();
      return 0;
    }
    return addSection(nameBegin, nameEnd);
  }
  // The key ends at the first =, so "a=b=c" gives key "a" and value "b=c".
  const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
  if (equals == nullptr) {
    unparsable();
    return 0;
  }
  const char* keyBegin = p;
  const char* keyEnd = equals;
  const char* valueBegin = equals + 1;
  const char* valueEnd = end;
  trim(keyBegin, keyEnd);
  trim(valueBegin, valueEnd);
  // An empty key or an empty value makes the line unparsable, as does a line with no = at all.
  if (keyBegin == keyEnd || valueBegin == valueEnd) {
    unparsable();
    return 0;
  }
  // Entries before the first section are dropped without being marked unparsable.
  if (current_ == 0) return 0;  // no section yet
  return addEntry(keyBegin, keyEnd, valueBegin, valueEnd);
}

int IniParser::addSection(const char* begin, const char* end) {
  IniList* sections = doc_.sections_;
  // With merging, a repeated name reopens the earlier section and later entries go there;
  // otherwise a second section of the same name is added, and lookups find the first.
  if (doc_.mergeDuplicates_) {
    NameKey key{begin, end, doc_.caseSensitive_};
    const uint32_t found = sections->find(&key, compareSectionName, nullptr);
    if (found != 0) {
      current_ = found;
      return 0;
    }
  }
  IniSection section{copyRange(begin, end), IniList::create(sizeof(IniEntry)), lineNumber_};
  // Any failure frees what was made so far; once stored, the list owns the section's name and
  // entries.
  if (section.name == nullptr || section.entries == nullptr || sections->append(&section) != 0) {
    std::free(section.name);
    IniList::free(section.entries);
    return kIniErrOutOfMemory;
  }
  current_ = sections->count;
  return 0;
}

int IniParser::addEntry(const char* keyBegin, const char* keyEnd, const char* valueBegin,
                        const char* valueEnd) {
  int32_t quote = IniDocument::kQuoteNone;
  // Quotes are stripped only when the value starts and ends with the same quote character and its
  // option is set: with kStripDoubleQuotes, "a b" in double quotes becomes a b, and two double
  // quotes alone become an empty value.
  if (valueEnd - valueBegin >= 2 && *valueBegin == valueEnd[-1]) {
    if (*valueBegin == '"' && (doc_.options_ & IniDocument::kStripDoubleQuotes) != 0)
      quote = IniDocument::kQuoteDouble;
    else if (*valueBegin == '\'' && (doc_.options_ & IniDocument::kStripSingleQuotes) != 0)
      quote = IniDocument::kQuoteSingle;
    if (quote != IniDocument::kQuoteNone) {
      ++valueBegin;
      --valueEnd;
    }
  }
  char* value = copyRange(valueBegin, valueEnd);
  if (value == nullptr) return kIniErrOutOfMemory;

  // current_ is nonzero here, since parseLine returns before this for lines outside a section.
  IniList* entries = static_cast<IniSection*>(doc_.sections_->at(current_))->entries;
  if (doc_.mergeDuplicates_) {
    NameKey key{keyBegin, keyEnd, doc_.caseSensitive_};
    const uint32_t found = entries->find(&key, compareEntryKey, nullptr);
    // A repeated key takes the new value and quote kind but keeps its first key text and line
    // number.
    if (found != 0) {
      auto* entry = static_cast<IniEntry*>(entries->at(found));
      std::free(entry->value);
      entry->value = value;
      entry->quoteKind = quote;
      return 0;
    }
  }
  IniEntry entry{copyRange(keyBegin, keyEnd), value, lineNumber_, quote};
  if (entry.key == nullptr || entries->append(&entry) != 0) {
    std::free(entry.key);
    std::free(value);
    return kIniErrOutOfMemory;
  }
  return 0;
}

// Each run of keys "<name> Line1", "<name> Line<n>", ... becomes one entry <name>
// holding the run's values in order. A run starts at number 1 and ends before the
// next number 1 or the next key without such an ending.
int IniParser::joinContinuedValues(IniSection& section) {
  IniList* entries = section.entries;
  const bool caseSensitive = doc_.caseSensitive_;
  for (uint32_t first = 1; first <= entries->count; ++first) {
    auto* head = static_cast<IniEntry*>(entries->at(first));
    size_t baseLength = 0;
    bool isOne = false;
    // Example: "Msg Line1"=a, "Msg Line2"=b and "Msg Line3"=c become one entry "Msg" with value
    // "abc", the values joined with nothing between them. A run that does not start at 1 stays as
    // it is.
    if (!continuationEnding(head->key, caseSensitive, &baseLength, &isOne) || !isOne) continue;

    uint32_t last = first;
    size_t total = std::strlen(head->value);
    for (uint32_t i = first + 1; i <= entries->count; ++i) {
      const auto* e = static_cast<const IniEntry*>(entries->at(i));
      size_t ignored;
      bool one = false;
      // Scanning stops at the first key without the ending or at the next number 1.
      if (!continuationEnding(e->key, caseSensitive, &ignored, &one) || one) break;
      total += std::strlen(e->value);
      last = i;
    }
    char* joined = static_cast<char*>(std::malloc(total + 1));
    if (joined == nullptr) return kIniErrOutOfMemory;
    size_t at = 0;
    for (uint32_t i = first; i <= last; ++i) {
      const auto* e = static_cast<const IniEntry*>(entries->at(i));
      const size_t n = std::strlen(e->value);
      std::memcpy(joined + at, e->value, n);
      at += n;
    }
    joined[at] = '\0';

    head->key[baseLength] = '\0';  // the key keeps its (larger) block
    std::free(head->value);
    head->value = joined;
    // Removed from the back so the positions still to be removed do not shift; afterwards the loop
    // goes on with the entry that followed the run.
    for (uint32_t i = last; i > first; --i) {
      IniEntry removed;
      entries->remove(i, &removed);
      std::free(removed.key);
      std::free(removed.value);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- IniDocument

IniDocument* IniDocument::create(uint32_t reserved) {
  // Only 0 is accepted for reserved. The object is built in a malloc'd block, so free must run the
  // destructor and std::free rather than delete.
  if (reserved != 0) return nullptr;
  void* block = std::malloc(sizeof(IniDocument));
  if (block == nullptr) return nullptr;
  return new (block) IniDocument();
}

void IniDocument::free(IniDocument* document) {
  if (document == nullptr) return;
  // Sections are freed before path_, then the object is destroyed and its block released.
  document->clear();
  std::free(document->path_);
  document->~IniDocument();
  std::free(document);
}

void IniDocument::clear() {
  if (sections_ != nullptr) {
    for (uint32_t i = 1; i <= sections_->count; ++i) {
      auto* s = static_cast<IniSection*>(sections_->at(i));
      std::free(s->name);
      freeEntries(s->entries);
    }
    IniList::free(sections_);
    sections_ = nullptr;
  }
  // Resets the lookup cache, whose position is now stale, and the bad-line mark to -1 (none); the
  // path and modification time stay.
  lastSection_ = 0;
  firstBadLine_ = -1;
}

int IniDocument::parse(FILE* stream) {
  if (stream == nullptr) return kIniErrNotFound;
  // The old contents go first, so a failed parse leaves an empty document rather than a mix.
  clear();
  sections_ = IniList::create(sizeof(IniSection));
  if (sections_ == nullptr) return kIniErrOutOfMemory;
  const int rc = IniParser(*this).run(stream, nullptr, 0);
  if (rc != 0) clear();
  return rc;
}

int IniDocument::parseText(const char* text, size_t size) {
  // A null text with size 0 is parsed as empty text.
  if (text == nullptr && size != 0) return kIniErrNotFound;
  clear();
  sections_ = IniList::create(sizeof(IniSection));
  if (sections_ == nullptr) return kIniErrOutOfMemory;
  const int rc = IniParser(*this).run(nullptr, text, size);
  if (rc != 0) clear();
  return rc;
}

int IniDocument::load(const char* path) {
  if (path == nullptr || *path == '\0') {
    clear();
    return kIniErrNotFound;
  }
  // The "e" mode is the glibc flag for close-on-exec.
  FILE* stream = std::fopen(path, "rbe");
  if (stream == nullptr) {
    clear();
    // Only a missing file or path component counts as not found; any other open failure is
    // reported as cannot open.
    return errno == ENOENT || errno == ENOTDIR ? kIniErrNotFound : kIniErrCannotOpen;
  }
  int rc = parse(stream);
  struct stat info;
  // Taken from the open file, so it belongs to exactly the bytes read.
  const int64_t modified = rc == 0 && fstat(fileno(stream), &info) == 0 ? info.st_mtime : 0;
  std::fclose(stream);
  // On failure the earlier path and modification time are kept.
  if (rc != 0) return rc;
  // The whole path is kept, however long.
  char* copy = copyRange(path, path + std::strlen(path));
  if (copy == nullptr) {
    clear();
    return kIniErrOutOfMemory;
  }
  std::free(path_);
  path_ = copy;
  // A failed fstat stores 0.
  modificationTime_ = modified;
  return 0;
}

int IniDocument::fileModificationTime(const char* path, int64_t* seconds) {
  if (path == nullptr || *path == '\0') return kIniErrEmptyPath;
  struct stat info;
  // Any stat failure, not only a missing file, is reported as not found.
  if (stat(path, &info) != 0) return kIniErrNotFound;
  if (seconds != nullptr) *seconds = info.st_mtime;
  return 0;
}

const IniSection* IniDocument::section(uint32_t position) const {
  return sections_ != nullptr ? static_cast<const IniSection*>(sections_->at(position)) : nullptr;
}

IniSection* IniDocument::findSection(const char* name) {
  if (name == nullptr || sections_ == nullptr) return nullptr;
  const char* begin = name;
  const char* end = name + std::strlen(name);
  trim(begin, end);
  // The position of the last section found is tried first; clear resets it to 0 so a stale
  // position is never read.
  if (lastSection_ != 0) {
    auto* cached = static_cast<IniSection*>(sections_->at(lastSection_));
    if (cached != nullptr && sameName(cached->name, begin, end, caseSensitive_)) return cached;
  }
  NameKey key{begin, end, caseSensitive_};
  const uint32_t found = sections_->find(&key, compareSectionName, nullptr);
  if (found == 0) return nullptr;
  lastSection_ = found;
  return static_cast<IniSection*>(sections_->at(found));
}

IniEntry* IniDocument::findEntry(const char* section, const char* key) {
  IniSection* s = findSection(section);
  if (s == nullptr || key == nullptr) return nullptr;
  const char* begin = key;
  const char* end = key + std::strlen(key);
  trim(begin, end);
  NameKey k{begin, end, caseSensitive_};
  const uint32_t found = s->entries->find(&k, compareEntryKey, nullptr);
  // When duplicates were kept, the first entry with the key is returned.
  return found != 0 ? static_cast<IniEntry*>(s->entries->at(found)) : nullptr;
}

int IniDocument::hasSection(const char* section) { return findSection(section) != nullptr ? 1 : 0; }

int IniDocument::hasKey(const char* section, const char* key) {
  return findEntry(section, key) != nullptr ? 1 : 0;
}

int IniDocument::getValue(const char* section, const char* key, const char** text) {
  const IniEntry* e = findEntry(section, key);
  if (e == nullptr) return 0;
  if (text != nullptr) *text = e->value;
  return 1;
}

// Returns 1 with the value, 0 when the key is missing or its value is blank, or kIniErrNotANumber.
// The range is signed, -2147483648 to 2147483647, with blanks allowed around the number.
int IniDocument::getU32(const char* section, const char* key, int32_t* value) {
  const char* text = nullptr;
  if (getValue(section, key, &text) == 0) return 0;
  const char* p = text;
  while (isBlank(*p)) ++p;
  if (*p == '\0') return 0;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return kIniErrNotANumber;
  uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    // Stopping once past 2147483648 bounds the magnitude, so the uint64_t cannot overflow however
    // many digits follow.
    if (magnitude > 2147483648ull) return kIniErrNotANumber;
  }
  while (isBlank(*p)) ++p;
  if (*p != '\0') return kIniErrNotANumber;
  // 2147483648 is allowed only with a minus sign: "-2147483648" gives INT32_MIN through the 64-bit
  // negation, while "2147483648" is refused.
  if (!negative && magnitude > 2147483647ull) return kIniErrNotANumber;
  if (value != nullptr)
    *value =
        negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return 1;
}
