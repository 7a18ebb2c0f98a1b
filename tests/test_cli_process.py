"""The installed `termcols` command as a process: exit statuses, failing and
closed standard streams, a broken pipe, interrupts, and running as a module."""

import inspect
import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

TERMCOLS = str(Path(sys.executable).parent / "termcols")

pytestmark = pytest.mark.skipif(os.name != "posix", reason="POSIX streams and signals")


def shell(redirections, *args, stdin=b"", cwd=None):
    """Runs termcols with shell redirections such as '>/dev/full' or '<&-'."""
    script = f'exec "$0" "$@" {redirections}'
    return subprocess.run(["sh", "-c", script, TERMCOLS, *args], input=stdin, capture_output=True, cwd=cwd, timeout=60)


@pytest.fixture
def files(tmp_path):
    (tmp_path / "a").write_bytes(b"abc\n")
    (tmp_path / "b").write_bytes(b"xy\n")
    return tmp_path


@pytest.mark.parametrize(
    "redirections, args, message",
    [
        (">/dev/full", ["width"], b"termcols: write error: No space left on device\n"),
        (">/dev/full", ["fold", "-w", "2"], b"termcols: write error: No space left on device\n"),
        (">/dev/full", ["width", "--help"], b"termcols: write error: No space left on device\n"),
        (">&-", ["width"], b"termcols: write error: Bad file descriptor\n"),
        ("<&-", ["width"], b"termcols: -: Bad file descriptor\n"),
        ("<&-", ["cut", "-c", "1", "-"], b"termcols: -: Bad file descriptor\n"),
    ],
)
def test_failing_stream_is_one_line_and_status_2(redirections, args, message):
    done = shell(redirections, *args, stdin=b"abc\n" * 50_000)
    assert (done.returncode, done.stderr) == (2, message)


def test_closed_stdin_is_not_taken_by_a_file(files):
    # The file opened first must not get descriptor 0 and be read again as '-'.
    done = shell("<&-", "width", "a", "-", cwd=files)
    assert (done.returncode, done.stdout, done.stderr) == (2, b"3\n", b"termcols: -: Bad file descriptor\n")


def test_no_message_where_stderr_is_closed(files):
    done = shell("2>&-", "width", "a", "nosuch", "b", cwd=files)
    assert (done.returncode, done.stdout, done.stderr) == (2, b"3\n2\n", b"")


def test_messages_keep_their_place_in_the_output(files):
    done = shell("2>&1", "width", "a", "nosuch", "b", cwd=files)
    assert done.returncode == 2
    assert done.stdout == b"3\ntermcols: nosuch: No such file or directory\n2\n"


def test_usage_error_is_status_2(files):
    done = shell("", "fold", "a", "-w", "0", cwd=files)
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.startswith(b"usage: termcols fold ")


@pytest.mark.parametrize(
    "args, expected",
    [
        (["width", "a", "--max", "b"], b"3\n"),
        (["fold", "a", "-w", "2", "b"], b"ab\nc\nxy\n"),
        (["cut", "b", "-c", "2", "a"], b"y\nb\n"),
    ],
)
def test_files_after_options(files, args, expected):
    done = shell("", *args, cwd=files)
    assert (done.returncode, done.stdout, done.stderr) == (0, expected, b"")


def test_broken_pipe_ends_quietly():
    reader = subprocess.Popen(["head", "-c", "10"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    proc = subprocess.Popen(
        [TERMCOLS, "fold", "-w", "3"], stdin=subprocess.PIPE, stdout=reader.stdin, stderr=subprocess.PIPE
    )
    reader.stdin.close()
    try:
        proc.stdin.write(b"abcdefgh\n" * 200_000)
    except BrokenPipeError:
        pass
    proc.stdin.close()
    stderr = proc.stderr.read()
    assert (proc.wait(timeout=60), stderr) == (-signal.SIGPIPE, b"")
    reader.wait(timeout=60)


def wait_for_output(proc):
    os.set_blocking(proc.stdout.fileno(), True)
    assert proc.stdout.read(1)


@pytest.mark.parametrize("phase", ["waiting for input", "working"])
def test_interrupt_ends_quietly_with_130(phase, tmp_path):
    if phase == "waiting for input":
        proc = subprocess.Popen(
            [TERMCOLS, "width"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        proc.stdin.write(b"abc\n")
        proc.stdin.flush()
    else:
        big = tmp_path / "big"
        big.write_bytes(("日本語のテキスト e\u0301 " * 40 + "\n").encode() * 20_000)
        proc = subprocess.Popen(
            [TERMCOLS, "fold", "-w", "3", str(big), str(big), str(big)],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
    wait_for_output(proc)
    proc.send_signal(signal.SIGINT)
    time.sleep(0.05)
    proc.stdout.close()
    stderr = proc.stderr.read()
    assert (proc.wait(timeout=60), stderr) == (130, b"")


def test_interrupt_while_starting_has_no_traceback_from_the_command():
    # Python's own start-up (the launcher, the import system, the first lines of
    # the command's file) comes before the command's handler goes in; from there
    # on an interrupt ends it with 130 and says nothing.
    import termcols_cli

    source = inspect.getsource(termcols_cli).splitlines()
    handler_line = next(i for i, line in enumerate(source, 1) if "signal.signal(signal.SIGINT" in line)
    for delay in (0.03, 0.05, 0.08):
        proc = subprocess.Popen(
            [TERMCOLS, "width"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        time.sleep(delay)
        proc.send_signal(signal.SIGINT)
        _, stderr = proc.communicate(timeout=60)
        if proc.returncode == 130:
            assert stderr == b""
        else:  # still inside the interpreter's start-up on a slow machine
            frames = [int(n) for n in re.findall(rb'termcols_cli\.py", line (\d+)', stderr)]
            assert all(n <= handler_line for n in frames), stderr


def test_runs_as_a_module(tmp_path):
    done = subprocess.run(
        [sys.executable, "-m", "termcols_cli", "fold", "-w", "1"],
        input="日本\n".encode(),
        capture_output=True,
        cwd=tmp_path,
        timeout=60,
    )
    assert (done.returncode, done.stdout, done.stderr) == (0, "日\n本\n".encode(), b"")
