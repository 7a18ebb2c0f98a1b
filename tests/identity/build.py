"""Compiles identity.c for the running interpreter, with its own compiler and flags
(sysconfig), into a directory of the caller's, and imports it."""

import importlib.util
import os
import shlex
import subprocess
import sysconfig

HERE = os.path.dirname(os.path.abspath(__file__))


def build(directory):
    cfg = sysconfig.get_config_var
    cc = shlex.split(cfg("CC") or "cc")
    obj = os.path.join(directory, "identity.o")
    out = os.path.join(directory, "termcols_identity" + cfg("EXT_SUFFIX"))
    include = sysconfig.get_paths()["include"]
    subprocess.run(
        cc
        + shlex.split(cfg("CCSHARED") or "-fPIC")
        + ["-O1", "-I", include, "-c", os.path.join(HERE, "identity.c"), "-o", obj],
        check=True,
    )
    subprocess.run(shlex.split(cfg("LDSHARED") or (cfg("CC") + " -shared")) + [obj, "-o", out], check=True)
    found = importlib.util.spec_from_file_location("termcols_identity", out)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module
