// The searcher that `require` uses for package.path. The scripts run with the process's
// rights (often root) and may use io, os and debug, and a path piece can point at a folder
// anyone can write (the temporary folder, or what is left of a piece whose variable is
// unknown): a script file is loaded only when a trusted user alone can have changed it. It
// must be a regular file that nobody but its owner can write, in a folder that nobody but
// its owner can write (or one of root's with the sticky bit), both owned by root or the
// effective user. The folder is opened first and the file relative to it, and both checks
// look at what was opened, so nothing can be swapped in between the check and the load.
//
// Lua raises by longjmp: nothing here holds an object with a destructor across a Lua call,
// and every descriptor is closed before an error is raised.
#include <errno.h>
#include <fcntl.h>
#include <lauxlib.h>
#include <lua.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "translator/kxxlatorlua/LuaTranslator.h"

namespace kxxlatorlua {

namespace {

bool trustedOwner(uid_t owner) { return owner == 0 || owner == geteuid(); }

// Why a folder may not hold scripts, or NULL.
const char* folderFault(const struct stat& folder) {
  if (!trustedOwner(folder.st_uid)) return "its folder belongs to neither root nor the effective user";
  const bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // In root's sticky folder (the temporary folder) nobody else can rename or remove our file.
  if (othersWrite && !(folder.st_uid == 0 && (folder.st_mode & S_ISVTX) != 0))
    return "others than its owner can write its folder";
  return nullptr;
}

// Why a file may not be loaded, or NULL.
const char* fileFault(const struct stat& file) {
  if (!S_ISREG(file.st_mode)) return "it is not a regular file";
  if (!trustedOwner(file.st_uid)) return "it belongs to neither root nor the effective user";
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others than its owner can write it";
  return nullptr;
}

enum class Found { none, refused, opened };

struct Opened {
  Found found = Found::none;
  int fd = -1;
  const char* reason = nullptr;  // when refused
  int error = 0;                 // errno behind the reason, or 0
};

Opened refuse(const char* reason, int error = 0) {
  Opened out;
  out.found = Found::refused;
  out.reason = reason;
  out.error = error;
  return out;
}

// Opens `path` for loading when it exists and is trusted.
Opened openTrusted(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  if (*base == '\0') return Opened{};
  char folderPath[4096];
  if (slash == nullptr) {
    strcpy(folderPath, ".");
  } else if (slash == path) {
    strcpy(folderPath, "/");
  } else {
    const size_t length = static_cast<size_t>(slash - path);
    if (length >= sizeof folderPath) return refuse("its folder's name is too long");
    memcpy(folderPath, path, length);
    folderPath[length] = '\0';
  }
  const int folder = open(folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Opened{};
    return refuse("cannot open its folder", errno);
  }
  Opened out;
  struct stat folderInfo, seen, opened;
  // What sits at the name decides first: a missing file is no refusal, and anything but a
  // regular file is refused without being opened (a FIFO would block, a device act).
  if (fstatat(folder, base, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) out = refuse("cannot look at it", errno);
  } else if (fstat(folder, &folderInfo) != 0) {
    out = refuse("cannot look at its folder", errno);
  } else if (const char* fault = folderFault(folderInfo)) {
    out = refuse(fault);
  } else if (const char* fault = fileFault(seen)) {
    out = refuse(fault);
  } else {
    const int fd = openat(folder, base, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      out = refuse("cannot open it", errno);
    } else if (fstat(fd, &opened) != 0) {
      out = refuse("cannot look at it", errno);
      close(fd);
    } else if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
      out = refuse("it was replaced while being opened");
      close(fd);
    } else if (const char* fault = fileFault(opened)) {
      out = refuse(fault);
      close(fd);
    } else {
      out.found = Found::opened;
      out.fd = fd;
    }
  }
  close(folder);
  return out;
}

struct Reader {
  int fd;
  int error;  // errno of a failed read, or 0
  // A first line beginning with '#' is skipped, as the standard loader does.
  enum { atStart, inFirstLine, passing } state;
  char buffer[4096];
};

extern "C" const char* readChunk(lua_State*, void* data, size_t* size) {
  Reader* reader = static_cast<Reader*>(data);
  for (;;) {
    const ssize_t n = read(reader->fd, reader->buffer, sizeof reader->buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) reader->error = errno;
      *size = 0;
      return nullptr;
    }
    const char* chunk = reader->buffer;
    size_t length = static_cast<size_t>(n);
    if (reader->state == Reader::atStart)
      reader->state = chunk[0] == '#' ? Reader::inFirstLine : Reader::passing;
    if (reader->state == Reader::inFirstLine) {
      // Up to the line end, which is kept so that line numbers stay right.
      const void* end = memchr(chunk, '\n', length);
      if (end == nullptr) continue;
      reader->state = Reader::passing;
      length -= static_cast<size_t>(static_cast<const char*>(end) - chunk);
      chunk = static_cast<const char*>(end);
    }
    *size = length;
    return chunk;
  }
}

}  // namespace

}  // namespace kxxlatorlua

using namespace kxxlatorlua;

extern "C" int loadTrustedScript(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const char* fileName = luaL_gsub(L, name, ".", "/");
  lua_getfield(L, LUA_ENVIRONINDEX, "path");
  const char* path = lua_tostring(L, -1);
  if (path == nullptr) return luaL_error(L, "'package.path' must be a string");
  // Everything that may raise for want of memory is made while no file is open.
  Reader* reader = static_cast<Reader*>(lua_newuserdata(L, sizeof(Reader)));
  lua_pushliteral(L, "");  // what was looked for, for the caller's message
  while (*path != '\0') {
    if (*path == ';') {
      ++path;
      continue;
    }
    const char* end = strchr(path, ';');
    if (end == nullptr) end = path + strlen(path);
    lua_pushlstring(L, path, static_cast<size_t>(end - path));
    path = end;
    const char* candidate = luaL_gsub(L, lua_tostring(L, -1), "?", fileName);
    lua_remove(L, -2);
    const char* chunkName = lua_pushfstring(L, "@%s", candidate);
    const Opened opened = openTrusted(candidate);
    if (opened.found == Found::refused) {
      if (opened.error != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\trefused: %s: %s", name, candidate,
                          opened.reason, strerror(opened.error));
      return luaL_error(L, "error loading module '%s' from file '%s':\n\trefused: %s", name, candidate,
                        opened.reason);
    }
    if (opened.found == Found::opened) {
      reader->fd = opened.fd;
      reader->error = 0;
      reader->state = Reader::atStart;
      const int rc = lua_load(L, readChunk, reader, chunkName);  // raises nothing
      close(opened.fd);
      if (rc != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, candidate,
                          lua_tostring(L, -1));
      if (reader->error != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\tcannot read it: %s", name,
                          candidate, strerror(reader->error));
      return 1;
    }
    lua_pop(L, 1);
    lua_pushfstring(L, "\n\tno file '%s'", candidate);
    lua_remove(L, -2);
    lua_concat(L, 2);
  }
  return 1;
}
