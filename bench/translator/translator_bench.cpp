// Static descriptions read from five error files of 2,000 codes each (the wanted code is the
// last one of the file listed last, so every file is parsed) beside reading the same files
// line by line; translator creation beside compiling the embedded scripts alone.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <ftw.h>
#include <lauxlib.h>
#include <lua.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "RatioReporter.h"
#include "platform/error/Status.h"
#include "translator/kxxlatorlua/LuaTranslator.h"

namespace {

// Five files of 2,000 codes each: 10,000 consecutive codes from -200000 to -190001.
constexpr int kFiles = 5;
constexpr int kCodesPerFile = 2000;

// nftw callback: removes each entry it is given and returns remove's result.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

struct ErrorFiles {
  std::string root;
  std::vector<std::string> paths;  // in directory order
  int32_t lastCode = 0;

  // mkdtemp rewrites the XXXXXX in place, so the pattern is copied into a writable,
  // null-terminated buffer; a failure aborts the process.
  ErrorFiles() {
    std::string pattern =
        std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/kxbench-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) abort();
    root = text.data();
    mkdir((root + "/errors").c_str(), 0755);
    mkdir((root + "/errors/English").c_str(), 0755);
    // Codes run on across files: file0 holds -200000 to -198001, file1 -198000 to -196001, and so
    // on.
    int32_t code = -200000;
    for (int f = 0; f < kFiles; ++f) {
      const std::string path = root + "/errors/English/file" + std::to_string(f) + ".txt";
      FILE* file = fopen(path.c_str(), "w");
      fputs("<?xml version=\"1.0\">\n<kxdocument>\n", file);
      for (int i = 0; i < kCodesPerFile; ++i, ++code)
        fprintf(
            file,
            "<kxerror code=\"%d\">\nThe operation failed with code %d.\nCheck the settings.\n</kxerror>\n",
            code, code);
      fputs("</kxdocument>\n", file);
      fclose(file);
    }
    DIR* dir = opendir((root + "/errors/English").c_str());
    // paths follow readdir order, which need not be sorted; entries starting with '.' are skipped.
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') paths.push_back(root + "/errors/English/" + entry->d_name);
    }
    closedir(dir);
    // The last code of the file listed last.
    const std::string& last = paths.back();
    // The digits after "file" give the index: ".../file3.txt" gives 3, so lastCode = -200000 +
    // 4·2000 − 1 = -192001, the last code of file3.
    const int index = atoi(last.c_str() + last.rfind("file") + 4);
    lastCode = -200000 + (index + 1) * kCodesPerFile - 1;
  }
  // FTW_DEPTH visits a directory's contents before the directory, so files are removed before
  // their directories; FTW_PHYS does not follow symbolic links.
  ~ErrorFiles() { nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
};

// Built on first use and destroyed at program exit, which removes the temporary tree.
ErrorFiles& files() {
  static ErrorFiles instance;
  return instance;
}

// kxSharedErrorsDir points at the generated errors directory, which holds the English
// subdirectory.
std::string registrationInfo() {
  return "{\"kxxlatorlua_xlator\":\"mxlator\",\"kxxlatorlua_settings\":{\"kxSharedErrorsDir\":\"" +
         files().root + "/errors\"}}";
}

// Returns malloc memory, so descriptions it produced are released with free.
void* benchAllocator(void*, size_t size, void*, kxerr_Status*) { return malloc(size); }

void BM_ReadErrorFiles(benchmark::State& state) {
  char line[1024];
  for (auto _ : state) {
    size_t bytes = 0;
    for (const std::string& path : files().paths) {
      FILE* file = fopen(path.c_str(), "re");
      while (fgets(line, sizeof line, file) != nullptr) bytes += line[0];
      fclose(file);
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadErrorFiles)->Unit(benchmark::kMicrosecond);

void BM_GetStaticDesc(benchmark::State& state) {
  kxerr_Status status = kxerr::freshStatus();
  const std::string info = registrationInfo();
  kxxlator::Translator* t = kxxlatorlua::createLuaTranslator("mxlator_kx7402HAL", info.c_str(), &status);
  if (t == nullptr) {
    state.SkipWithError(status.json != nullptr ? status.json : "no translator");
    return;
  }
  for (auto _ : state) {
    char* text = t->getStaticDesc(t, files().lastCode, 0, benchAllocator, nullptr, &status);
    // Every generated description begins with "The operation failed", so a first byte other than
    // 'T' means the lookup missed.
    if (text == nullptr || text[0] != 'T') state.SkipWithError("description not found");
    free(text);
  }
  t->destroy(t);
  kxerr::releaseStatus(status);
}
BENCHMARK(BM_GetStaticDesc)->Unit(benchmark::kMicrosecond);

void BM_CompileEmbeddedScripts(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh Lua state for each iteration; each script is compiled but not run, and its chunk is
    // popped to keep the stack flat.
    lua_State* L = luaL_newstate();
    for (unsigned i = 0; i < kxxlatorlua::embeddedScriptCount; ++i) {
      const kxxlatorlua::EmbeddedScript& s = kxxlatorlua::embeddedScripts[i];
      if (luaL_loadbuffer(L, s.text, s.size, s.fileName) != 0) state.SkipWithError("compile failed");
      lua_pop(L, 1);
    }
    lua_close(L);
  }
}
BENCHMARK(BM_CompileEmbeddedScripts)->Unit(benchmark::kMicrosecond);

void BM_CreateTranslator(benchmark::State& state) {
  const std::string info = registrationInfo();
  for (auto _ : state) {
    // A fresh status for each creation, released in the same iteration.
    kxerr_Status status = kxerr::freshStatus();
    kxxlator::Translator* t = kxxlatorlua::createLuaTranslator("mxlator_kx7402HAL", info.c_str(), &status);
    if (t == nullptr)
      state.SkipWithError("creation failed");
    else
      t->destroy(t);
    kxerr::releaseStatus(status);
  }
}
BENCHMARK(BM_CreateTranslator)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Plain file reading and bare script compiling are the references for lookup and creation.
  return kxbench::runWithRatios(argc, argv, {"BM_ReadErrorFiles", "BM_CompileEmbeddedScripts"});
}
