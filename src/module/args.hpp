// Converting a call's vector of arguments. The common shapes (the right count,
// exact ints that fit, a str or bytes text) are taken directly; every other shape
// goes to the interpreter's own parser with the function's format, so that each
// conversion, warning and message is the interpreter's, in its order.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/portability.hpp"
#include "module/declarations.hpp"

namespace termcols::module {

// The message the interpreter gives a function that takes no keywords; a plain
// fast call would prefix the module's name.
TERMCOLS_COLD inline bool keywords_refused(const char* function) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", function);
    return true;
}

TERMCOLS_FORCE_INLINE bool refuse_keywords(PyObject* kwnames, const char* function) {
    if (kwnames == nullptr) [[likely]]
        return false;
    return PyTuple_GET_SIZE(kwnames) != 0 && keywords_refused(function);
}

// The interpreter's parser over a tuple made from the vector. Pointers it stores
// ("s", "s#") point into the arguments, which the caller holds for the whole call.
template <class... Out>
TERMCOLS_COLD bool parse_with_format(PyObject* const* args, Py_ssize_t nargs, const char* format, Out*... out) {
    PyObject* tuple = PyTuple_New(nargs);
    if (tuple == nullptr) return false;
    for (Py_ssize_t i = 0; i < nargs; ++i) {
        Py_INCREF(args[i]);
        PyTuple_SET_ITEM(tuple, i, args[i]);
    }
    const int parsed = PyArg_ParseTuple(tuple, format, out...);
    Py_DECREF(tuple);
    return parsed != 0;
}

// An exact int whose value is at hand without the number protocol: nothing runs,
// nothing fails. Anything else is the parser's to convert.
TERMCOLS_FORCE_INLINE bool exact_small_int(PyObject* o, long long& value) noexcept {
    if (!PyLong_CheckExact(o)) return false;
#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
    if (!PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(o))) return false;
    value = PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(o));
    return true;
#else
    int overflow = 0;
    value = PyLong_AsLongLongAndOverflow(o, &overflow);
    return overflow == 0;
#endif
}

// The variable the parser writes for each code of a format ('#' the length of the
// conversion before it).
template <char code>
struct Written;
template <>
struct Written<'O'> {
    using type = PyObject*;
};
template <>
struct Written<'s'> {
    using type = const char*;
};
template <>
struct Written<'#'> {
    using type = Py_ssize_t;
};
template <>
struct Written<'n'> {
    using type = Py_ssize_t;
};
template <>
struct Written<'i'> {
    using type = int;
};

// One argument of a call, by its format code: take() converts the common shape or
// declines, leaving the call to the parser, which writes the Value.
template <char format_code>
struct Arg;

template <>
struct Arg<'O'> {
    static constexpr char code = 'O';
    using Value = Written<code>::type;
    Value value = nullptr;
    bool take(PyObject* o) noexcept {
        value = o;
        return true;
    }
};

// An integer ("n" Py_ssize_t, "i" int): the interpreter's limits, and its messages
// past them, stay here, at the boundary; the checked entries take Offsets.
template <char format_code>
struct IntegerArg {
    static constexpr char code = format_code;
    using Value = typename Written<code>::type;
    Value value = 0;
    TERMCOLS_FORCE_INLINE bool take(PyObject* o) noexcept {
#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
        // The offsets and columns callers pass are mostly one digit, and not negative:
        // a tag with no digit count above 1 and no negative sign (the layout the
        // interpreter's own compact-value accessor reads), whose digit fits every Value.
        constexpr std::uintptr_t one_digit_not_negative = ~std::uintptr_t{0b1101};
        static_assert(PyLong_SHIFT <= 31 && _PyLong_NON_SIZE_BITS == 3 && _PyLong_SIGN_MASK == 3);
        if (PyLong_CheckExact(o)) {
            const auto* number = reinterpret_cast<const PyLongObject*>(o);
            if ((number->long_value.lv_tag & one_digit_not_negative) == 0) [[likely]] {
                value = static_cast<Value>(number->long_value.ob_digit[0]);
                return true;
            }
        }
#endif
        long long v = 0;
        if (!exact_small_int(o, v) || v < std::numeric_limits<Value>::min() || v > std::numeric_limits<Value>::max())
            return false;
        value = static_cast<Value>(v);
        return true;
    }
};

template <>
struct Arg<'n'> : IntegerArg<'n'> {};
template <>
struct Arg<'i'> : IntegerArg<'i'> {};

using ObjectArg = Arg<'O'>;
using OffsetArg = Arg<'n'>;
using IntArg = Arg<'i'>;

// The arguments of a wrapper's row, one Arg a code, in order.
template <Wrapper self, std::size_t... i>
auto args_of(std::index_sequence<i...>) -> std::tuple<Arg<row_of<self>.format.argument_codes[i]>...>;

template <Wrapper self>
using ArgsOf = decltype(args_of<self>(std::make_index_sequence<row_of<self>.format.arguments>()));

// Takes the first nargs arguments in their common shapes, or declines; arguments past
// nargs are left out and keep their values.
inline bool take_all(PyObject* const*, Py_ssize_t) noexcept { return true; }

template <class First, class... Rest>
TERMCOLS_FORCE_INLINE bool take_all(PyObject* const* args, Py_ssize_t nargs, First& first, Rest&... rest) noexcept {
    if (nargs == 0) return true;
    return first.take(args[0]) && take_all(args + 1, nargs - 1, rest...);
}

// Takes every argument in its common shape, or declines.
template <std::size_t... i, class... A>
TERMCOLS_FORCE_INLINE bool take_every(PyObject* const* args, std::index_sequence<i...>, A&... a) noexcept {
    return (a.take(args[i]) && ...);
}

// The parser's conversion, into values of its own handed back whole, so that no
// variable of the caller's has its address taken and the common shapes keep theirs in
// registers. Each starts as the caller's, which an optional argument left out keeps.
template <class... V>
TERMCOLS_COLD std::optional<std::tuple<V...>> parse_values(const char* format, PyObject* const* args, Py_ssize_t nargs,
                                                           V... initial) {
    std::tuple<V...> values{initial...};
    if (!std::apply([&](V&... v) { return parse_with_format(args, nargs, format, &v...); }, values))
        return std::nullopt;
    return values;
}

// Converts the arguments into a..., as the interpreter's parser would with format.
template <class... A>
TERMCOLS_FORCE_INLINE bool convert_with(const char* function, const Format& format, PyObject* const* args,
                                        Py_ssize_t nargs, PyObject* kwnames, A&... a) {
    if (refuse_keywords(kwnames, function)) return false;
    // The common shapes have no side effects, so a call declined halfway can still go
    // to the parser whole.
    if (nargs == Py_ssize_t{sizeof...(A)}) [[likely]] {
        // Every argument given, the commonest call: no count to test at each.
        if (take_every(args, std::index_sequence_for<A...>(), a...)) [[likely]]
            return true;
    } else if (nargs >= format.required && nargs < Py_ssize_t{sizeof...(A)} && take_all(args, nargs, a...)) {
        return true;
    }
    const auto parsed = parse_values(format.text, args, nargs, a.value...);
    if (!parsed) return false;
    std::tie(a.value...) = *parsed;
    return true;
}

// The same with the format of the wrapper's row, one variable per argument of it.
template <Wrapper self, class... A>
TERMCOLS_FORCE_INLINE bool convert(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, A&... a) {
    constexpr const Function& row = row_of<self>;
    static_assert(row.format.argument_codes == Format::Codes{A::code...}, "one variable per argument, of its code");
    return convert_with(row.name, row.format, args, nargs, kwnames, a...);
}

// The same with the row's format, its text taken as "O" (text_as_object).
template <Wrapper self, class... A>
TERMCOLS_FORCE_INLINE bool convert_text_as_object(PyObject* const* args, Py_ssize_t nargs, A&... a) {
    constexpr const Format& format = text_as_object<self>;
    constexpr const Function& row = row_of<self>;
    static_assert(format.argument_codes == Format::Codes{A::code...}, "one variable per argument, of its code");
    return convert_with(row.name, format, args, nargs, nullptr, a...);
}

// Whether Out... are the variables the parser writes with the format of a wrapper's
// row, one a variable, of the type it writes.
template <Wrapper self, class... Out>
inline constexpr bool writes = []<std::size_t... i>(std::index_sequence<i...>) {
    constexpr const Format& format = row_of<self>.format;
    return format.outputs == sizeof...(Out) &&
           (std::is_same_v<typename Written<format.output_codes[i]>::type, Out> && ...);
}
(std::index_sequence_for<Out...>());

// The parser alone with the format of the wrapper's row.
template <Wrapper self, class... Out>
TERMCOLS_COLD bool parse(PyObject* const* args, Py_ssize_t nargs, Out*... out) {
    static_assert(writes<self, Out...>, "one output per variable of the format, of the type it writes");
    return parse_with_format(args, nargs, row_of<self>.format.text, out...);
}

}  // namespace termcols::module
