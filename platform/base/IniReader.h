// Line-oriented INI reader: plain heap records, integer result codes, no exceptions.
// Sections hold key/value entries; names are matched without regard to letter case
// and to surrounding blanks. Not thread-safe: callers serialise every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Result codes of the INI reader (0 is success).
enum : int {
  kIniErrUnsupportedEncoding = -3,  // UTF-16 or UTF-32 byte-order mark
  kIniErrEmptyPath = -4,            // modification time asked for an empty path
  kIniErrOutOfMemory = -12,
  kIniErrNotFound = -22,      // the file does not exist, or no path
  kIniErrCannotOpen = -5001,  // the file exists but cannot be opened
  kIniErrRead = -5002,        // read error
  kIniErrNotANumber = -5021,
};

// Compares an element with a search key; 0 means equal.
typedef int (*IniListCompare)(const void* element, const void* key, size_t elementSize, void* context);

// 1-based growable array of fixed-size elements.
struct IniList {
  static constexpr uint32_t kTag = 0x4C495354;

  uint32_t tag;
  uint32_t elementSize;
  uint32_t count;
  uint32_t capacity;
  unsigned char* data;

  // NULL when out of memory or elementSize is 0.
  static IniList* create(uint32_t elementSize);
  static void free(IniList* list);

  // 0 or kIniErrOutOfMemory. `position` runs from 1 to count + 1 (the end).
  int insertBefore(uint32_t position, const void* element);
  int insertFront(const void* element) { return insertBefore(1, element); }
  int append(const void* element) { return insertBefore(count + 1, element); }
  // NULL when the position is out of range.
  void* at(uint32_t position) const;
  // Removes the element, copying it out first when `copyOut` is given. 0, or -1 out of range.
  int remove(uint32_t position, void* copyOut);
  // First position from `start` whose element compares equal to `key`, 0 when none.
  // Without a comparator the whole element is compared byte by byte with `key`.
  uint32_t find(const void* key, IniListCompare compare, void* context, uint32_t start = 1) const;
};

struct IniEntry {
  char* key;
  char* value;
  int32_t line;
  int32_t quoteKind;  // IniDocument::kQuoteNone / kQuoteDouble / kQuoteSingle
};

struct IniSection {
  char* name;
  IniList* entries;  // of IniEntry
  int32_t line;
};

class IniDocument {
 public:
  // Options: which enclosing quotes are removed from values.
  static constexpr uint32_t kStripDoubleQuotes = 1;
  static constexpr uint32_t kStripSingleQuotes = 2;
  static constexpr int32_t kQuoteNone = 0;
  static constexpr int32_t kQuoteDouble = 1;
  static constexpr int32_t kQuoteSingle = 2;

  // `reserved` must be 0, else NULL; NULL also when out of memory.
  static IniDocument* create(uint32_t reserved);
  static void free(IniDocument* document);

  // Replaces the content by the file's. 0 or an error code; on success the path and
  // the file's modification time are remembered. On failure the document is empty.
  int load(const char* path);
  // Replaces the content by what the stream holds from its current position.
  int parse(FILE* stream);
  // The same over a byte range (read in place, never beyond size).
  int parseText(const char* text, size_t size);

  // Modification time of a file in seconds: 0, kIniErrEmptyPath or kIniErrNotFound.
  static int fileModificationTime(const char* path, int64_t* seconds);

  int hasSection(const char* section);
  int hasKey(const char* section, const char* key);
  // 1 found (`text` set, owned by the document), 0 absent.
  int getValue(const char* section, const char* key, const char** text);
  // 1 read; 0 absent or blank; kIniErrNotANumber when the text is not a decimal
  // int32 (then `value` is left alone).
  int getU32(const char* section, const char* key, int32_t* value);

  void setCaseSensitive(bool on) { caseSensitive_ = on; }
  void setMergeDuplicates(bool on) { mergeDuplicates_ = on; }
  void setOptions(uint32_t options) { options_ = options; }

  // First line that could not be parsed (1-based), -1 when none.
  int32_t firstUnparsableLine() const { return firstBadLine_; }
  const char* path() const { return path_ != nullptr ? path_ : ""; }
  int64_t modificationTime() const { return modificationTime_; }

  // Read access in document order, 1-based; NULL when out of range.
  uint32_t sectionCount() const { return sections_ != nullptr ? sections_->count : 0; }
  const IniSection* section(uint32_t position) const;

 private:
  IniDocument() = default;
  ~IniDocument() = default;
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  friend class IniParser;
  void clear();
  IniSection* findSection(const char* name);
  IniEntry* findEntry(const char* section, const char* key);

  IniList* sections_ = nullptr;  // of IniSection
  uint32_t lastSection_ = 0;     // position of the section found last, 0 none
  bool caseSensitive_ = false;
  bool mergeDuplicates_ = true;
  uint32_t options_ = kStripDoubleQuotes;
  int32_t firstBadLine_ = -1;
  char* path_ = nullptr;
  int64_t modificationTime_ = 0;
};
