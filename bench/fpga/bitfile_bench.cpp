// Reading a 32 MB bitfile (the whole model, bitstream decoded) beside libb64 decoding the
// same Base64 text alone, in one run; the model keeps exactly one decoded copy. Goal: the
// parse at least half the decoder's throughput (ratio at most 2).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <b64/cdecode.h>
#include <b64/cencode.h>
}

#include "RatioReporter.h"
#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/BitfileFixture.h"

namespace {

constexpr size_t kBitstreamBytes = 24u << 20;  // about 32 MB of Base64 with line breaks

const std::string& base64Text() {
  static const std::string text = [] {
    std::vector<char> raw(kBitstreamBytes);
    std::mt19937 random(7402);
    for (char& c : raw) c = static_cast<char>(random());
    std::string out(raw.size() * 2, '\0');
    base64_encodestate state;
    base64_init_encodestate(&state);
    int n = base64_encode_block(raw.data(), static_cast<int>(raw.size()), &out[0], &state);
    n += base64_encode_blockend(&out[static_cast<size_t>(n)], &state);
    out.resize(static_cast<size_t>(n));
    return out;
  }();
  return text;
}

const std::string& bitfileText() {
  static const std::string text =
      kxfpgatest::BitfileText().set("bitstream", "<Bitstream>" + base64Text() + "</Bitstream>").text();
  return text;
}

void BM_Libb64DecodeAlone(benchmark::State& state) {
  const std::string& text = base64Text();
  std::vector<char> out(text.size());
  for (auto _ : state) {
    base64_decodestate decoder;
    base64_init_decodestate(&decoder);
    benchmark::DoNotOptimize(base64_decode_block(text.data(), static_cast<int>(text.size()), out.data(), &decoder));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same decode into a buffer made for it, as the model must: a fresh block of the
// decoded size each time, so both sides pay the same page faults.
void BM_Libb64DecodeFreshBuffer(benchmark::State& state) {
  const std::string& text = base64Text();
  for (auto _ : state) {
    std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
    base64_decodestate decoder;
    base64_init_decodestate(&decoder);
    out.resize(static_cast<size_t>(base64_decode_block(text.data(), static_cast<int>(text.size()),
                                                       reinterpret_cast<char*>(out.data()), &decoder)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_BitfileParse(benchmark::State& state) {
  const std::string& text = bitfileText();
  size_t held = 0;
  for (auto _ : state) {
    const kxzel::Bitfile bitfile(text.c_str(), false, true);
    held = bitfile.getBitstream().capacity();
    if (bitfile.getBitstream().size() != kBitstreamBytes) state.SkipWithError("bitstream decoded wrongly");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * base64Text().size()));
  // 1.0: the decoded bitstream is held once, at its exact size.
  state.counters["held_per_decoded"] = static_cast<double>(held) / kBitstreamBytes;
}

}  // namespace

BENCHMARK(BM_Libb64DecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libb64DecodeFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitfileParse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kxbench::runWithRatios(argc, argv, {"BM_Libb64DecodeAlone", "BM_Libb64DecodeFreshBuffer"}); }
