import os

import pytest
import termcols
from hypothesis import settings

# Timing varies on shared machines; examples are what matter.
settings.register_profile("default", deadline=None)
settings.register_profile("ci", deadline=None, max_examples=400)
settings.load_profile("ci" if os.environ.get("CI") else "default")

# The unit model of the build under test: UTF-16 code units splits U+1F600 into two
# narrow surrogates, code points keep it one wide unit.
UTF16 = not termcols.is_wide_char("\U0001F600", 0)

expected = os.environ.get("TERMCOLS_EXPECT_UNITS")
if expected:
    assert expected == ("utf16" if UTF16 else "codepoints"), f"built with the wrong unit model for {expected}"


@pytest.fixture(autouse=True)
def utf8_mode():
    """Every test starts and ends under utf8, whatever it switched to."""
    termcols.set_byte_encoding("utf8")
    yield
    termcols.set_byte_encoding("utf8")


@pytest.fixture(params=["utf8", "wide", "narrow"])
def mode(request):
    termcols.set_byte_encoding(request.param)
    return request.param


class StrSub(str):
    pass


class BytesSub(bytes):
    pass
