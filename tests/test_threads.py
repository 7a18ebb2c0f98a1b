"""Calls from several threads while another keeps switching the byte-encoding mode.

Each call reads the mode once, so every result must be what one of the three modes
gives for that call, computed beforehand on one thread.
"""
import sys
import threading
import time

import termcols

MODES = ("utf8", "wide", "narrow")
WORKERS = 4
SECONDS = 1.5


def texts():
    """Built afresh on each call, so the threads meet objects that no call has read yet
    (a str's UTF-8 form, for one, is made on first use)."""
    parts = ["\u65e5\u672c", "a\U0001F600b", "\u0301x", "\ud800"]
    return {
        "cjk_utf8": bytes.fromhex("e697a5e69cac61"),
        "double_byte": bytes.fromhex("93fa967b41"),
        "high_run": bytes.fromhex("61b0a1b0a2"),
        "malformed": bytes.fromhex("c080e282f09f98808080"),
        "str": "".join(parts[:3]),
        "str_surrogate": "".join(parts),
    }


def calls(t):
    cjk, dbl, run, bad = t["cjk_utf8"], t["double_byte"], t["high_run"], t["malformed"]
    s, s2 = t["str"], t["str_surrogate"]
    out = []
    for text in (cjk, dbl, run, bad, s, s2):
        n = len(text)
        out += [
            ("calc_width", (text,)), ("calc_width", (text, 1, n)), ("calc_width", (text, 2, 1)),
            ("calc_text_pos", (text, 0, n, 3)), ("calc_text_pos", (text, 1, n, 2)),
            ("move_next_char", (text, 0, n)), ("move_next_char", (text, 1, n)),
            ("move_prev_char", (text, 0, n)), ("move_prev_char", (text, 1, n - 1)),
            ("is_wide_char", (text, 0)), ("is_wide_char", (text, 1)),
            ("is_wide_char", (text, n)),  # outside: an IndexError in the modes that read it
        ]
    for text in (cjk, dbl, run, bad):
        out += [("decode_one", (text, 1)), ("decode_one_right", (text, len(text) - 1)),
                ("within_double_byte", (text, 0, len(text) - 1))]
    out += [("within_double_byte", (s, 0, 3)), ("within_double_byte", (s2, 0, 1)),
            ("get_width", (0x4E00,)), ("calc_width", (None,))]
    return out


def outcome(name, args):
    try:
        return ("ok", getattr(termcols, name)(*args))
    except Exception as e:  # the error's type is part of the answer
        return ("raised", type(e))


def test_results_follow_one_mode_while_the_mode_switches():
    expected = []
    for name, args in calls(texts()):
        per_mode = {}
        for mode in MODES:
            termcols.set_byte_encoding(mode)
            per_mode[mode] = outcome(name, args)
        expected.append(per_mode)
    termcols.set_byte_encoding("utf8")

    shared = calls(texts())
    stop = threading.Event()
    problems = []
    seen = [set() for _ in shared]  # which mode's answer each call was seen to give
    switches = [0]

    def switcher():
        while not stop.is_set():
            for mode in MODES:
                termcols.set_byte_encoding(mode)
                if termcols.get_byte_encoding() not in MODES:
                    problems.append("get_byte_encoding gave an unknown name")
                switches[0] += 1

    def worker():
        while not stop.is_set():
            for i, (name, args) in enumerate(shared):
                got = outcome(name, args)
                modes = [m for m, want in expected[i].items() if want == got]
                if not modes:
                    problems.append(f"{name}{args!r} gave {got!r}, expected one of {expected[i]!r}")
                    stop.set()
                    return
                if len(modes) == 1:
                    seen[i].add(modes[0])

    old_interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)  # switch threads as often as the interpreter allows
    try:
        threads = [threading.Thread(target=switcher)] + [threading.Thread(target=worker) for _ in range(WORKERS)]
        for t in threads:
            t.start()
        time.sleep(SECONDS)
        stop.set()
        for t in threads:
            t.join(timeout=30)
        assert not any(t.is_alive() for t in threads), "a thread did not finish"
    finally:
        sys.setswitchinterval(old_interval)
        termcols.set_byte_encoding("utf8")

    assert not problems, problems[:5]
    assert switches[0] > 0
    # The interleaving really happened: some call was seen answering in all three modes.
    assert any(len(s) == 3 for s in seen), "the workers never saw the mode change"
