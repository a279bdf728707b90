// The _qelm extension module: one function, cli(args), over the core's entry.
// Multi-phase initialisation; no per-module state.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/utf8.hpp"
#include "cli/entry.hpp"

namespace {

bool set_type_error(PyObject* item_or_seq, const char* target) {
    PyErr_Format(PyExc_TypeError, "argument 'args': '%s' object cannot be converted to '%s'",
                 Py_TYPE(item_or_seq)->tp_name, target);
    return false;
}

// One item of args as bytes, encoded as UTF-8 whatever the locale. A lone
// surrogate U+DC80..U+DCFF is how Python's surrogateescape keeps an argument
// byte that was not UTF-8: it becomes that byte again. Any other lone
// surrogate keeps its three-byte form; both are then refused wherever the
// text must be UTF-8, as the native command's raw arguments are.
bool item_to_string(PyObject* item, std::string& out) {
    if (!PyUnicode_Check(item)) return set_type_error(item, "PyString");
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size)) {
        out.assign(utf8, static_cast<std::size_t>(size));
        return true;
    }
    PyErr_Clear();  // it holds surrogates
    const Py_ssize_t length = PyUnicode_GetLength(item);
    Py_UCS4* chars = PyUnicode_AsUCS4Copy(item);
    if (!chars) return false;
    out.clear();
    for (Py_ssize_t i = 0; i < length; ++i) {
        Py_UCS4 c = chars[i];
        if (c >= 0xDC80 && c <= 0xDCFF)
            out.push_back(static_cast<char>(c - 0xDC00));
        else
            qelm::append_utf8(out, static_cast<char32_t>(c));
    }
    PyMem_Free(chars);
    return true;
}

bool args_to_vector(PyObject* seq, std::vector<std::string>& out) {
    if (PyUnicode_Check(seq)) {
        PyErr_SetString(PyExc_TypeError, "argument 'args': Can't extract `str` to `Vec`");
        return false;
    }
    if (!PySequence_Check(seq)) return set_type_error(seq, "Sequence");
    Py_ssize_t n = PySequence_Size(seq);
    if (n < 0) return false;
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = PySequence_GetItem(seq, i);
        if (!item) return false;
        std::string text;
        bool ok = item_to_string(item, text);
        Py_DECREF(item);
        if (!ok) return false;
        out.push_back(std::move(text));
    }
    return true;
}

// How one call of the core ended.
struct Ending {
    int status = 0;
    bool interrupted = false;  // SIGINT came while qelm's handler stood in
};

// Ctrl+C stops a bump at its next safe point. On the main thread, where
// Python keeps its own SIGINT handler, qelm's stands in for it for the length
// of the call; the handler is popped (the host's back) before the host is told.
Ending run_interruptible(const std::vector<std::string>& args) {
    if (::syscall(SYS_gettid) != ::getpid()) return {qelm::run_cli(args)};
    qelm::InterruptHandler handler;
    Ending ending{qelm::run_cli(args)};
    handler.remove();
    ending.interrupted = handler.seen();
    return ending;
}

// The interrupt qelm took in, passed on to the host as if it came now:
// Python's own handler makes cli raise KeyboardInterrupt, a host's own
// handler runs, and an ignored SIGINT stays ignored. False with the
// handler's exception set.
bool pass_interrupt_on() {
    PyErr_SetInterruptEx(SIGINT);
    return PyErr_CheckSignals() == 0;
}

// Runs the core; a C++ exception becomes RuntimeError, never unwinding
// through the interpreter.
PyObject* call_core(const std::vector<std::string>& args) {
    try {
        Ending ending = run_interruptible(args);
        if (ending.interrupted && !pass_interrupt_on()) return nullptr;
        if (ending.status == 0) Py_RETURN_NONE;
        return PyLong_FromLong(ending.status);
    } catch (const std::exception& e) {
        try {
            qelm::flush_out();
            PyErr_SetString(PyExc_RuntimeError, e.what());
        } catch (...) {
            qelm::err("uncaught panic at ffi boundary\n");
            std::abort();
        }
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "internal fault");
    }
    return nullptr;
}

PyObject* cli(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"args", nullptr};
    PyObject* seq = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:cli", const_cast<char**>(keywords), &seq))
        return nullptr;
    std::vector<std::string> words;
    if (!args_to_vector(seq, words)) return nullptr;
    return call_core(words);
}

// Memory running out while the arguments are converted is Python's
// MemoryError, never a C++ exception through the interpreter.
PyObject* cli_guarded(PyObject* self, PyObject* args, PyObject* kwargs) {
    try {
        return cli(self, args, kwargs);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
}

PyMethodDef functions[] = {
    {"cli", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(cli_guarded)),
     METH_VARARGS | METH_KEYWORDS, "cli(args)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

int exec_module(PyObject* module) { return PyModule_AddFunctions(module, functions); }

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
#ifdef Py_mod_gil
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_qelm",  // m_name
    "",       // m_doc
    0,        // m_size: no per-module state
    nullptr,  // m_methods: cli is added by the exec slot
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__qelm() { return PyModuleDef_Init(&module_def); }
