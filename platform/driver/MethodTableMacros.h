// Preprocessor machinery that turns the driver method lists (MethodTables_*.h) into
// request blocks, method signatures, proxy bodies and lookup rows.
//
// A method list entry is M(number, name, direction, line, field...), each field a tuple
// whose first element says what it is:
//   (I, T, n)          value input: argument `T n`, input field T
//   (A, n)             address of a caller buffer the driver reads: `const void* n`, uint64 field
//   (AN, n, cnt, es)   the same, the buffer holding `cnt` elements of `es` bytes (cnt is an input field)
//   (AR, n, bytes)     the same, the buffer holding one record of `bytes` bytes
//   (B, n)             address of a caller buffer the driver writes: `void* n`, uint64 field
//   (R, T, n)          record copied into the input block: `const T& n`
//   (D, n)             module descriptor, its first 25 bytes copied: `const rfplat::ModuleDescriptor& n`
//   (O, T, n)          out-parameter `T& n` receiving an output field T
//   (IO, T, n)         in/out `T& n`: input field and output field T
//   (RET, T)           output field `result` of type T, returned by the method
//   (WIO, n), (WO, n)  in/out or out uint64 carried as two 4-byte-aligned words
//   (WI, n)            input uint64 carried as two 4-byte-aligned words
//   (OP, T, n)         out-parameter `T* n`: the output field T is stored through it (not when NULL)
//   (V, _)             no argument (a method without inputs and results)
// The order of the tuples is the order of the fields in both blocks; the arguments follow
// the same order, without RET.
//
// A list may write one row as M##_LOCAL(...): a method without the caller's status and
// without an output block. It takes value inputs (I) only, is sent into a status of its
// own whatever the caller's status holds, and reports nothing.
//
// What one row becomes. Searching for a proxy method or following a call stops at these
// macros, so here is the row
//   M(0x40, 5, BasecardConfigV1_pollMessageState, 3, 2136, (I, uint32_t, selector), (IO, uint32_t, value))
// expanded by hand.
//
// KXDRV_BLOCKS (DriverBlocks.h), the blocks and the lookup rows:
//   struct BasecardConfigV1_pollMessageState {             // in namespace vrkhal::blocks
//     static constexpr uint8_t kInterface = 0x40, kMethod = 5, kDirection = 3;
//     static constexpr uint32_t kLine = 2136;
//     static constexpr uint32_t kRequest = driverRequestNumber(3, 0x40, 5);   // 0xC0204005
//     static constexpr const char* kName = "BasecardConfigV1_pollMessageState";
//     using Ret = void;                                    // no RET tuple
//     struct In { uint32_t selector; uint32_t value; int32_t status; };
//     struct Out { uint32_t value; int32_t code; };
//     static constexpr tDriverFieldInfo kInFields[] = {{"selector", 0, 4, value, kNoCount, 0},
//         {"value", 4, 4, value, kNoCount, 0}, {"status", 8, 4, status, kNoCount, 0}};
//     static constexpr tDriverFieldInfo kOutFields[] = {{"value", 0, 4, value, kNoCount, 0},
//         {"code", 4, 4, code, kNoCount, 0}};
//   };
//
// KXDRV_PURE (InterfaceProxies.h), in iInterfaceProxy_BasecardConfigV1:
//   virtual void BasecardConfigV1_pollMessageState(uint32_t selector, uint32_t& value,
//                                                   nKXAPALS100::tStatus& status) = 0;
//
// KXDRV_DEFINE (InterfaceProxy_kx7402k.cpp), the proxy's body:
//   void tInterfaceProxy_kx7402k::BasecardConfigV1_pollMessageState(
//       uint32_t selector, uint32_t& value, nKXAPALS100::tStatus& status) {
//     using Blk = blocks::BasecardConfigV1_pollMessageState;
//     if (status.code < 0) return;                         // an error already set: no call
//     Blk::In in;   memset(&in, 0, sizeof in);
//     in.selector = selector;  in.value = value;  in.status = int32_t(status.code);
//     Blk::Out out; memset(&out, 0, sizeof out);
//     if (!drv::transact(*this, Blk::kRequest, &in, sizeof in, &out, sizeof out, status)) return;
//     value = out.value;                                   // written whenever the call went through
//     drv::takeDriverCode(status, out.code, "tInterfaceProxy_kx7402k", Blk::kLine);
//   }
//
// KXDRV_ROW (MethodTable.cpp), the row the simulated driver and the tests look up:
//   tDriverMethodInfo{0x40, 5, 3, "BasecardConfigV1_pollMessageState", Blk::kRequest,
//                     sizeof(In) /*12*/, sizeof(Out) /*8*/, 8, 4, 2136, kInFields, 3, kOutFields, 2},
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/driver/DriverRecords.h"
#include "platform/driver/MethodTable.h"

#define KXDRV_CAT_(a, b) a##b
#define KXDRV_CAT(a, b) KXDRV_CAT_(a, b)
#define KXDRV_EXPAND(...) __VA_ARGS__

#define KXDRV_NARGS(...) KXDRV_NARGS_(__VA_ARGS__, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define KXDRV_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, N, ...) N

#define KXDRV_APPLY(ctx, t) KXDRV_APPLY_(ctx, KXDRV_EXPAND t)
#define KXDRV_APPLY_(ctx, ...) KXDRV_DISPATCH(ctx, __VA_ARGS__)
#define KXDRV_DISPATCH(ctx, kind, ...) KXDRV_##ctx##_##kind(__VA_ARGS__)

#define KXDRV_FE_1(c, a) KXDRV_APPLY(c, a)
#define KXDRV_FE_2(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_1(c, __VA_ARGS__)
#define KXDRV_FE_3(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_2(c, __VA_ARGS__)
#define KXDRV_FE_4(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_3(c, __VA_ARGS__)
#define KXDRV_FE_5(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_4(c, __VA_ARGS__)
#define KXDRV_FE_6(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_5(c, __VA_ARGS__)
#define KXDRV_FE_7(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_6(c, __VA_ARGS__)
#define KXDRV_FE_8(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_7(c, __VA_ARGS__)
#define KXDRV_FE_9(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_8(c, __VA_ARGS__)
#define KXDRV_FE_10(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_9(c, __VA_ARGS__)
#define KXDRV_FE_11(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_10(c, __VA_ARGS__)
#define KXDRV_FE_12(c, a, ...) KXDRV_APPLY(c, a) KXDRV_FE_11(c, __VA_ARGS__)
// Applies context `ctx` to every field tuple.
#define KXDRV_FOR_FIELDS(ctx, ...) KXDRV_CAT(KXDRV_FE_, KXDRV_NARGS(__VA_ARGS__))(ctx, __VA_ARGS__)

// --- argument declarations (each followed by a comma; the status closes the list)
#define KXDRV_PARAM_I(T, n) T n,
#define KXDRV_PARAM_A(n) const void *n,
#define KXDRV_PARAM_AN(n, cnt, es) const void *n,
#define KXDRV_PARAM_AR(n, bytes) const void *n,
#define KXDRV_PARAM_B(n) void *n,
#define KXDRV_PARAM_R(T, n) const T &n,
#define KXDRV_PARAM_D(n) const ::rfplat::ModuleDescriptor &n,
#define KXDRV_PARAM_O(T, n) T &n,
#define KXDRV_PARAM_IO(T, n) T &n,
#define KXDRV_PARAM_RET(T)
#define KXDRV_PARAM_WIO(n) uint64_t &n,
#define KXDRV_PARAM_WO(n) uint64_t &n,
#define KXDRV_PARAM_WI(n) uint64_t n,
#define KXDRV_PARAM_OP(T, n) T *n,
#define KXDRV_PARAM_V(_)

// --- argument names, for forwarding
#define KXDRV_ARG_I(T, n) n,
#define KXDRV_ARG_A(n) n,
#define KXDRV_ARG_AN(n, cnt, es) n,
#define KXDRV_ARG_AR(n, bytes) n,
#define KXDRV_ARG_B(n) n,
#define KXDRV_ARG_R(T, n) n,
#define KXDRV_ARG_D(n) n,
#define KXDRV_ARG_O(T, n) n,
#define KXDRV_ARG_IO(T, n) n,
#define KXDRV_ARG_RET(T)
#define KXDRV_ARG_WIO(n) n,
#define KXDRV_ARG_WO(n) n,
#define KXDRV_ARG_WI(n) n,
#define KXDRV_ARG_OP(T, n) n,
#define KXDRV_ARG_V(_)

// --- argument declarations and names of a method without the caller's status (value
// inputs only): each preceded by a comma, the first comma dropped by KXDRV_TAIL
#define KXDRV_PARAML_I(T, n) , T n
#define KXDRV_ARGL_I(T, n) , n
#define KXDRV_TAIL_(first, ...) __VA_ARGS__
#define KXDRV_TAIL(...) KXDRV_TAIL_(__VA_ARGS__)
#define KXDRV_LOCAL_PARAMS(...) KXDRV_TAIL(_ KXDRV_FOR_FIELDS(PARAML, __VA_ARGS__))
#define KXDRV_LOCAL_ARGS(...) KXDRV_TAIL(_ KXDRV_FOR_FIELDS(ARGL, __VA_ARGS__))

// --- input block fields
#define KXDRV_IN_I(T, n) T n;
#define KXDRV_IN_A(n) uint64_t n;
#define KXDRV_IN_AN(n, cnt, es) uint64_t n;
#define KXDRV_IN_AR(n, bytes) uint64_t n;
#define KXDRV_IN_B(n) uint64_t n;
#define KXDRV_IN_R(T, n) T n;
#define KXDRV_IN_D(n) ::vrkhal::tDescriptorBytes n;
#define KXDRV_IN_O(T, n)
#define KXDRV_IN_IO(T, n) T n;
#define KXDRV_IN_RET(T)
#define KXDRV_IN_WIO(n) ::vrkhal::tSplitU64 n;
#define KXDRV_IN_WO(n)
#define KXDRV_IN_WI(n) ::vrkhal::tSplitU64 n;
#define KXDRV_IN_OP(T, n)
#define KXDRV_IN_V(_)

// --- output block fields
#define KXDRV_OUT_I(T, n)
#define KXDRV_OUT_A(n)
#define KXDRV_OUT_AN(n, cnt, es)
#define KXDRV_OUT_AR(n, bytes)
#define KXDRV_OUT_B(n)
#define KXDRV_OUT_R(T, n)
#define KXDRV_OUT_D(n)
#define KXDRV_OUT_O(T, n) T n;
#define KXDRV_OUT_IO(T, n) T n;
#define KXDRV_OUT_RET(T) T result;
#define KXDRV_OUT_WIO(n) ::vrkhal::tSplitU64 n;
#define KXDRV_OUT_WO(n) ::vrkhal::tSplitU64 n;
#define KXDRV_OUT_WI(n)
#define KXDRV_OUT_OP(T, n) T n;
#define KXDRV_OUT_V(_)

// --- return type: contributes `, T` for the returned field
#define KXDRV_RET_I(T, n)
#define KXDRV_RET_A(n)
#define KXDRV_RET_AN(n, cnt, es)
#define KXDRV_RET_AR(n, bytes)
#define KXDRV_RET_B(n)
#define KXDRV_RET_R(T, n)
#define KXDRV_RET_D(n)
#define KXDRV_RET_O(T, n)
#define KXDRV_RET_IO(T, n)
#define KXDRV_RET_RET(T) , T
#define KXDRV_RET_WIO(n)
#define KXDRV_RET_WO(n)
#define KXDRV_RET_WI(n)
#define KXDRV_RET_OP(T, n)
#define KXDRV_RET_V(_)

// --- filling the input block (`in` is zeroed before)
#define KXDRV_PACK_I(T, n) in.n = n;
#define KXDRV_PACK_A(n) in.n = ::vrkhal::drv::addressOf(n);
#define KXDRV_PACK_AN(n, cnt, es) in.n = ::vrkhal::drv::addressOf(n);
#define KXDRV_PACK_AR(n, bytes) in.n = ::vrkhal::drv::addressOf(n);
#define KXDRV_PACK_B(n) in.n = ::vrkhal::drv::addressOf(n);
#define KXDRV_PACK_R(T, n) in.n = n;
#define KXDRV_PACK_D(n) ::vrkhal::drv::packDescriptor(in.n, n);
#define KXDRV_PACK_O(T, n)
#define KXDRV_PACK_IO(T, n) in.n = n;
#define KXDRV_PACK_RET(T)
#define KXDRV_PACK_WIO(n) in.n = ::vrkhal::splitU64(n);
#define KXDRV_PACK_WO(n)
#define KXDRV_PACK_WI(n) in.n = ::vrkhal::splitU64(n);
#define KXDRV_PACK_OP(T, n)
#define KXDRV_PACK_V(_)

// --- copying the output block's results to the caller
#define KXDRV_UNPACK_I(T, n)
#define KXDRV_UNPACK_A(n)
#define KXDRV_UNPACK_AN(n, cnt, es)
#define KXDRV_UNPACK_AR(n, bytes)
#define KXDRV_UNPACK_B(n)
#define KXDRV_UNPACK_R(T, n)
#define KXDRV_UNPACK_D(n)
#define KXDRV_UNPACK_O(T, n) n = out.n;
#define KXDRV_UNPACK_IO(T, n) n = out.n;
#define KXDRV_UNPACK_RET(T)
#define KXDRV_UNPACK_WIO(n) n = ::vrkhal::joinU64(out.n);
#define KXDRV_UNPACK_WO(n) n = ::vrkhal::joinU64(out.n);
#define KXDRV_UNPACK_WI(n)
#define KXDRV_UNPACK_OP(T, n) \
  if (n != nullptr) *n = out.n;
#define KXDRV_UNPACK_V(_)

// --- lookup rows of the input fields
#define KXDRV_FIELD_(n, Blk, size, kind, cntOff, es) \
  ::vrkhal::tDriverFieldInfo{                        \
      #n, static_cast<uint32_t>(offsetof(Blk, n)), size, ::vrkhal::tDriverFieldKind::kind, cntOff, es},
#define KXDRV_INFO_I(T, n) KXDRV_FIELD_(n, In, sizeof(T), value, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_A(n) KXDRV_FIELD_(n, In, 8, address, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_AN(n, cnt, es) \
  KXDRV_FIELD_(n, In, 8, address, static_cast<uint32_t>(offsetof(In, cnt)), es)
#define KXDRV_INFO_AR(n, bytes) KXDRV_FIELD_(n, In, 8, address, ::vrkhal::kNoCount, bytes)
#define KXDRV_INFO_B(n) KXDRV_FIELD_(n, In, 8, address, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_R(T, n) KXDRV_FIELD_(n, In, sizeof(T), record, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_D(n) KXDRV_FIELD_(n, In, 25, record, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_O(T, n)
#define KXDRV_INFO_IO(T, n) KXDRV_FIELD_(n, In, sizeof(T), value, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_RET(T)
#define KXDRV_INFO_WIO(n) KXDRV_FIELD_(n, In, 8, record, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_WO(n)
#define KXDRV_INFO_WI(n) KXDRV_FIELD_(n, In, 8, value, ::vrkhal::kNoCount, 0)
#define KXDRV_INFO_OP(T, n)
#define KXDRV_INFO_V(_)

// --- lookup rows of the output fields
#define KXDRV_OINFO_I(T, n)
#define KXDRV_OINFO_A(n)
#define KXDRV_OINFO_AN(n, cnt, es)
#define KXDRV_OINFO_AR(n, bytes)
#define KXDRV_OINFO_B(n)
#define KXDRV_OINFO_R(T, n)
#define KXDRV_OINFO_D(n)
#define KXDRV_OINFO_O(T, n) KXDRV_FIELD_(n, Out, sizeof(T), value, ::vrkhal::kNoCount, 0)
#define KXDRV_OINFO_IO(T, n) KXDRV_FIELD_(n, Out, sizeof(T), value, ::vrkhal::kNoCount, 0)
#define KXDRV_OINFO_RET(T) KXDRV_FIELD_(result, Out, sizeof(T), value, ::vrkhal::kNoCount, 0)
#define KXDRV_OINFO_WIO(n) KXDRV_FIELD_(n, Out, 8, record, ::vrkhal::kNoCount, 0)
#define KXDRV_OINFO_WO(n) KXDRV_FIELD_(n, Out, 8, record, ::vrkhal::kNoCount, 0)
#define KXDRV_OINFO_WI(n)
#define KXDRV_OINFO_OP(T, n) KXDRV_FIELD_(n, Out, sizeof(T), value, ::vrkhal::kNoCount, 0)
#define KXDRV_OINFO_V(_)

namespace vrkhal {
namespace drv {

template <class... T>
struct tResultOf;
template <>
struct tResultOf<void> {
  using type = void;
};
template <class T>
struct tResultOf<void, T> {
  using type = T;
};

inline uint64_t addressOf(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Three 64-bit words and one byte: the bytes after hasFlash go as the caller's record has them.
inline void packDescriptor(tDescriptorBytes& field, const ::rfplat::ModuleDescriptor& d) {
  std::memcpy(&field, &d, 25);
}

}  // namespace drv
}  // namespace vrkhal

// One block description per method: vrkhal::blocks::<name> with In, Out, Ret, request,
// line and the field rows of the lookup.
#define KXDRV_BLOCKS(IFACE, no, name, dir, line, ...)                                                    \
  struct name {                                                                                          \
    static constexpr uint8_t kInterface = IFACE;                                                         \
    static constexpr uint8_t kMethod = no;                                                               \
    static constexpr uint8_t kDirection = dir;                                                           \
    static constexpr uint32_t kLine = line;                                                              \
    static constexpr uint32_t kRequest = ::vrkhal::nKXAPAL000::driverRequestNumber(dir, IFACE, no);      \
    static constexpr const char* kName = #name;                                                          \
    using Ret = typename ::vrkhal::drv::tResultOf<void KXDRV_FOR_FIELDS(RET, __VA_ARGS__)>::type;        \
    struct In {                                                                                          \
      KXDRV_FOR_FIELDS(IN, __VA_ARGS__)                                                                  \
      int32_t status;                                                                                    \
    };                                                                                                   \
    struct Out {                                                                                         \
      KXDRV_FOR_FIELDS(OUT, __VA_ARGS__)                                                                 \
      int32_t code;                                                                                      \
    };                                                                                                   \
    static constexpr ::vrkhal::tDriverFieldInfo kInFields[] = {                                          \
        KXDRV_FOR_FIELDS(INFO, __VA_ARGS__) KXDRV_FIELD_(status, In, 4, status, ::vrkhal::kNoCount, 0)}; \
    static constexpr ::vrkhal::tDriverFieldInfo kOutFields[] = {                                         \
        KXDRV_FOR_FIELDS(OINFO, __VA_ARGS__) KXDRV_FIELD_(code, Out, 4, code, ::vrkhal::kNoCount, 0)};   \
  };

// A pure virtual operation of an interface class.
#define KXDRV_PURE(IFACE, no, name, dir, line, ...) \
  virtual ::vrkhal::blocks::name::Ret name(         \
      KXDRV_FOR_FIELDS(PARAM, __VA_ARGS__)::nKXAPALS100::tStatus& status) = 0;

// One interface class of pure operations per method list, each a virtual base over the
// shared transport (a proxy class joins several).
#define KXDRV_INTERFACE_CLASS(family)                                           \
  class iInterfaceProxy_##family : public virtual nKXAPAL000::iInterfaceProxy { \
   public:                                                                      \
    KXDRV_METHODS_##family(KXDRV_PURE)                                          \
  };

// The declaration of an implementing operation in a proxy class.
#define KXDRV_OVERRIDE(IFACE, no, name, dir, line, ...)                                                \
  ::vrkhal::blocks::name::Ret name(KXDRV_FOR_FIELDS(PARAM, __VA_ARGS__)::nKXAPALS100::tStatus& status) \
      override;

// The body of one generated method for proxy class CLS, reporting file FILE and line
// LINE_OF(blocks) with the driver's code.
#define KXDRV_DEFINE(CLS, FILE, LINE_OF, IFACE, no, name, dir, line, ...)                         \
  ::vrkhal::blocks::name::Ret CLS::name(                                                          \
      KXDRV_FOR_FIELDS(PARAM, __VA_ARGS__)::nKXAPALS100::tStatus& status) {                       \
    using Blk = ::vrkhal::blocks::name;                                                           \
    using Ret = Blk::Ret;                                                                         \
    if (status.code < 0) return Ret();                                                            \
    Blk::In in;                                                                                   \
    std::memset(&in, 0, sizeof in);                                                               \
    KXDRV_FOR_FIELDS(PACK, __VA_ARGS__)                                                           \
    in.status = static_cast<int32_t>(status.code);                                                \
    Blk::Out out;                                                                                 \
    std::memset(&out, 0, sizeof out);                                                             \
    if (!::vrkhal::drv::transact(*this, Blk::kRequest, &in, sizeof in, &out, sizeof out, status)) \
      return Ret();                                                                               \
    KXDRV_FOR_FIELDS(UNPACK, __VA_ARGS__)                                                         \
    ::vrkhal::drv::takeDriverCode(status, out.code, FILE, LINE_OF(Blk, no));                      \
    return ::vrkhal::drv::resultOf<Ret>(out);                                                     \
  }

// The lookup row of one method.
#define KXDRV_ROW(IFACE, no, name, dir, line, ...)                                    \
  ::vrkhal::tDriverMethodInfo{                                                        \
      IFACE,                                                                          \
      no,                                                                             \
      dir,                                                                            \
      #name,                                                                          \
      ::vrkhal::blocks::name::kRequest,                                               \
      sizeof(::vrkhal::blocks::name::In),                                             \
      sizeof(::vrkhal::blocks::name::Out),                                            \
      offsetof(::vrkhal::blocks::name::In, status),                                   \
      offsetof(::vrkhal::blocks::name::Out, code),                                    \
      line,                                                                           \
      ::vrkhal::blocks::name::kInFields,                                              \
      sizeof(::vrkhal::blocks::name::kInFields) / sizeof(::vrkhal::tDriverFieldInfo), \
      ::vrkhal::blocks::name::kOutFields,                                             \
      sizeof(::vrkhal::blocks::name::kOutFields) / sizeof(::vrkhal::tDriverFieldInfo)},

// --- the same for a row written M##_LOCAL: no status, no output block, no line.
#define KXDRV_BLOCKS_LOCAL(IFACE, no, name, dir, line, ...)                                          \
  struct name {                                                                                      \
    static constexpr uint8_t kInterface = IFACE;                                                     \
    static constexpr uint8_t kMethod = no;                                                           \
    static constexpr uint8_t kDirection = dir;                                                       \
    static constexpr uint32_t kLine = line;                                                          \
    static constexpr uint32_t kRequest = ::vrkhal::nKXAPAL000::driverRequestNumber(dir, IFACE, no);  \
    static constexpr const char* kName = #name;                                                      \
    using Ret = void;                                                                                \
    struct In {                                                                                      \
      KXDRV_FOR_FIELDS(IN, __VA_ARGS__)                                                              \
    };                                                                                               \
    static constexpr ::vrkhal::tDriverFieldInfo kInFields[] = {KXDRV_FOR_FIELDS(INFO, __VA_ARGS__)}; \
  };

#define KXDRV_PURE_LOCAL(IFACE, no, name, dir, line, ...) \
  virtual void name(KXDRV_LOCAL_PARAMS(__VA_ARGS__)) = 0;

#define KXDRV_OVERRIDE_LOCAL(IFACE, no, name, dir, line, ...) \
  void name(KXDRV_LOCAL_PARAMS(__VA_ARGS__)) override;

// The status the request runs into is dropped: the caller learns nothing, also not a
// failed system call.
#define KXDRV_DEFINE_LOCAL(CLS, FILE, LINE_OF, IFACE, no, name, dir, line, ...)                             \
  void CLS::name(KXDRV_LOCAL_PARAMS(__VA_ARGS__)) {                                                         \
    using Blk = ::vrkhal::blocks::name;                                                                     \
    Blk::In in;                                                                                             \
    std::memset(&in, 0, sizeof in);                                                                         \
    KXDRV_FOR_FIELDS(PACK, __VA_ARGS__)                                                                     \
    ::nKXAPALS100::tStatus local;                                                                           \
    static_cast<::vrkhal::nKXAPAL000::iInterfaceProxy&>(*this).call(Blk::kRequest, &in, sizeof in, nullptr, \
                                                                    0, local);                              \
  }

#define KXDRV_ROW_LOCAL(IFACE, no, name, dir, line, ...)                              \
  ::vrkhal::tDriverMethodInfo{                                                        \
      IFACE,                                                                          \
      no,                                                                             \
      dir,                                                                            \
      #name,                                                                          \
      ::vrkhal::blocks::name::kRequest,                                               \
      sizeof(::vrkhal::blocks::name::In),                                             \
      0,                                                                              \
      ::vrkhal::kNoField,                                                             \
      ::vrkhal::kNoField,                                                             \
      line,                                                                           \
      ::vrkhal::blocks::name::kInFields,                                              \
      sizeof(::vrkhal::blocks::name::kInFields) / sizeof(::vrkhal::tDriverFieldInfo), \
      nullptr,                                                                        \
      0},
