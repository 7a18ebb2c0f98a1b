"""Many threads calling every function on shared texts while others switch the
byte-encoding mode.

Each call reads the mode once, so every result must be what one of the three modes gives
for that call, computed beforehand on one thread. With the GIL off (a free-threaded build
run with -X gil=0) the calls really overlap: a mode read twice in one call, a torn write
of it, or any state that calls share would show as a result that no mode gives. Each
round starts all workers at once on texts that no call has read yet, so first-use caches
(a str's UTF-8 form, for one) are built under contention too.
"""

import sys
import threading

import pytest

import termcols

from conftest import MODES

WORKERS = 8
SWITCHERS = 2
ROUNDS = 40
PASSES = 4  # over the call list per worker and round


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


def texts():
    """Built afresh on each call (joined at run time, so never a shared constant)."""
    parts = ["\u65e5\u672c", "a\U0001f600b", "\u0301x", "\ud800", "\xe9t\xe9", "ab"]
    return [
        bytes.fromhex("e697a5e69cac61"),  # UTF-8
        bytes.fromhex("93fa967b41"),  # double-byte
        bytes.fromhex("61b0a1b0a2b0"),  # a run of high bytes, odd at the end
        bytes.fromhex("c080e282f09f98808080"),  # malformed UTF-8
        BytesSub(bytes.fromhex("e697a5b0a1")),
        "".join(parts[:3]),  # 4-byte storage
        "".join(parts[:1] + parts[2:4]),  # 2-byte storage with a lone surrogate
        "".join(parts[4:]),  # 1-byte storage, not ASCII
        "".join(parts[5:] * 3),  # ASCII
        StrSub("".join(parts[:2])),
    ]


def calls(all_texts):
    out = [("get_width", (0x4E00,)), ("get_width", (0x301,)), ("calc_width", (None,))]
    for text in all_texts:
        n = len(text)
        out += [
            ("calc_width", (text,)),
            ("calc_width", (text, 1, n)),
            ("calc_width", (text, 2, 1)),
            ("calc_text_pos", (text, 0, n, 3)),
            ("calc_text_pos", (text, 1, n, 2)),
            ("move_next_char", (text, 0, n)),
            ("move_next_char", (text, 1, n)),
            ("move_prev_char", (text, 0, n)),
            ("move_prev_char", (text, 1, n - 1)),
            ("is_wide_char", (text, 0)),
            ("is_wide_char", (text, 1)),
            ("is_wide_char", (text, n)),  # outside: an IndexError in the modes that read it
            ("within_double_byte", (text, 0, n - 1)),
            ("decode_one", (text, 1)),
            ("decode_one_right", (text, n - 1)),
        ]
    return out


def outcome(name, args):
    try:
        return ("ok", getattr(termcols, name)(*args))
    except Exception as e:  # the error's type is part of the answer
        return ("raised", type(e))


def expected_per_mode():
    expected = []
    for name, args in calls(texts()):
        per_mode = {}
        for mode in MODES:
            termcols.set_byte_encoding(mode)
            per_mode[mode] = outcome(name, args)
        expected.append(per_mode)
    termcols.set_byte_encoding("utf8")
    return expected


@pytest.fixture
def switch_often():
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # with a GIL, hand it over as often as the interpreter allows
    yield
    sys.setswitchinterval(old)


def test_results_follow_one_mode_while_the_mode_switches(switch_often):
    expected = expected_per_mode()
    rounds = [calls(texts()) for _ in range(ROUNDS)]  # fresh objects for every round
    start = threading.Barrier(WORKERS)
    workers_done = threading.Event()
    lock = threading.Lock()
    problems = []
    seen = [set() for _ in expected]  # which modes each call was seen to answer in
    switches = [0] * SWITCHERS

    def report(message):
        with lock:
            if len(problems) < 20:
                problems.append(message)

    def switcher(k):
        names = MODES if k % 2 == 0 else MODES[::-1]
        while not workers_done.is_set():
            for mode in names:
                termcols.set_byte_encoding(mode)
                got = termcols.get_byte_encoding()
                if got not in MODES:
                    report(f"get_byte_encoding gave {got!r}")
            switches[k] += 1

    def worker(k):
        mine = [set() for _ in expected]
        try:
            for shared in rounds:
                start.wait(timeout=60)
                # Each worker starts at another place in the list, so that different
                # functions run at the same moment on the same objects.
                order = list(range(len(shared)))
                order = order[k * len(order) // WORKERS :] + order[: k * len(order) // WORKERS]
                for _ in range(PASSES):
                    for i in order:
                        name, args = shared[i]
                        got = outcome(name, args)
                        modes = [m for m, want in expected[i].items() if want == got]
                        if not modes:
                            report(f"{name}{args!r} gave {got!r}, expected one of {expected[i]!r}")
                        elif len(modes) == 1:
                            mine[i].add(modes[0])
                    mode = termcols.get_byte_encoding()
                    if mode not in MODES:
                        report(f"get_byte_encoding gave {mode!r}")
        except threading.BrokenBarrierError:
            report(f"worker {k}: the start barrier broke")
        finally:
            with lock:
                for i, modes in enumerate(mine):
                    seen[i] |= modes

    switcher_threads = [threading.Thread(target=switcher, args=(k,)) for k in range(SWITCHERS)]
    worker_threads = [threading.Thread(target=worker, args=(k,)) for k in range(WORKERS)]
    try:
        for t in switcher_threads + worker_threads:
            t.start()
        for t in worker_threads:
            t.join(timeout=300)
        alive = [t for t in worker_threads if t.is_alive()]
        if alive:
            start.abort()
    finally:
        workers_done.set()
        for t in switcher_threads:
            t.join(timeout=30)
        termcols.set_byte_encoding("utf8")
    assert not alive, f"{len(alive)} workers did not finish"
    assert not any(t.is_alive() for t in switcher_threads), "a switcher did not finish"

    assert not problems, problems[:5]
    assert all(switches)
    # The interleaving really happened: some calls were seen answering in all three modes.
    assert any(len(s) == 3 for s in seen), "the workers never saw the mode change"


def test_the_mode_is_shared_by_every_thread():
    def set_in_thread(mode):
        t = threading.Thread(target=termcols.set_byte_encoding, args=(mode,))
        t.start()
        t.join()

    for mode in ("wide", "narrow", "utf8"):
        set_in_thread(mode)
        assert termcols.get_byte_encoding() == mode
        seen = []
        t = threading.Thread(target=lambda out=seen: out.append(termcols.get_byte_encoding()))
        t.start()
        t.join()
        assert seen == [mode]
