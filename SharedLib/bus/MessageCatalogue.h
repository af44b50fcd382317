#pragma once
// The message catalogue: the program's message types in handler order, as a type list with each
// type's place and name.
//
// Each program keeps its own list in its own tree (<program>/bus/<Program>MessageCatalogue.h),
// a header that defines QM_MESSAGE_CATALOGUE(X) as its rows.
// The build names the program's header in QM_MESSAGE_CATALOGUE_HEADER for every library it builds
// for that program, so that nothing here names a program. Every receiver and publisher is compiled
// against one list, so a source that includes this header is built once per program; the other
// sources of a shared library are built once for both, with none named (docs/layout.md).

#include <cstddef>
#include <type_traits>

#if !defined(QM_MESSAGE_CATALOGUE_HEADER)
#error "compiled once for both programs: list this source in its library's per-program-sources.txt"
#endif
#include QM_MESSAGE_CATALOGUE_HEADER

// The type of a row: QM_CATALOGUE_TYPE((A<B, C>)) is A<B, C> (the parentheses are dropped).
#define QM_CATALOGUE_STRIP(...) __VA_ARGS__
#define QM_CATALOGUE_TYPE(row) QM_CATALOGUE_STRIP row

template <class... T>
struct CatalogueTypeList {};

#define QM_CATALOGUE_LIST_ENTRY(row) , QM_CATALOGUE_TYPE(row)
namespace catalogue_detail {
template <class Ignored, class... T>
struct DropFirst {
  using type = CatalogueTypeList<T...>;
};
}  // namespace catalogue_detail
using MessageCatalogue = typename catalogue_detail::DropFirst<void QM_MESSAGE_CATALOGUE(QM_CATALOGUE_LIST_ENTRY)>::type;
#undef QM_CATALOGUE_LIST_ENTRY

namespace catalogue_detail {
// One pass over the list in a constant expression: a recursion over the list's tail would make
// a class for every tail, about n^2 / 2 classes of up to n arguments for the n types that a
// translation unit sends, which took seconds and hundreds of megabytes to compile.
template <class T, class List>
struct IndexOf;
template <class T, class... Listed>
struct IndexOf<T, CatalogueTypeList<Listed...>> {
  static constexpr int Find() {
    constexpr bool kMatches[] = {std::is_same_v<T, Listed>..., false};  // one past the end: never empty
    for (size_t i = 0; i < sizeof...(Listed); ++i) {
      if (kMatches[i]) return static_cast<int>(i);
    }
    return -1;
  }
  static constexpr int value = Find();
};
template <class List>
struct Count;
template <class... T>
struct Count<CatalogueTypeList<T...>> {
  static constexpr size_t value = sizeof...(T);
};
}  // namespace catalogue_detail

// Position of T in the handler order, -1 for a type that is not in the catalogue.
template <class T>
inline constexpr int kCatalogueIndex = catalogue_detail::IndexOf<T, MessageCatalogue>::value;

template <class T>
inline constexpr bool kIsCatalogueType = kCatalogueIndex<T> >= 0;

inline constexpr size_t kCatalogueSize = catalogue_detail::Count<MessageCatalogue>::value;

// The type's name as written in the catalogue, for log lines and diagnostics.
const char* GetCatalogueTypeName(size_t index);
