"""Whole-process timings of the `termcols` program beside coreutils' `fold`, `cut -c`
and `wc -L` on the same input, with the peak memory of each process.

    python bench/cli_vs_coreutils.py [--repeats N] [--startup-repeats N] [--size MB]
                                     [--sid "PREFIX ..."] [--termcols PATH] [--keep DIR]

The program is taken from beside the running python (the venv into which the wheel is
installed) unless --termcols names one. Start-up is timed beside this machine's `fold`
(on Debian 12, coreutils 9.1); the rest beside coreutils 9.10's `fold`, `cut` and `wc`
(column-aware `fold` and `wc -L`; its `cut -c` counts bytes), reached by default in the
Debian sid chroot at /opt/termcols-ci/sid (`chroot /opt/termcols-ci/sid fold`; --sid
names another prefix, "" takes this machine's).

The inputs are about 50 MB of lines drawn from the hand-written sentences below (many
scripts, combining marks, emoji), 50 MB of ASCII words, both made anew each run from a
fixed seed, and a file of the same size holding one single line, for memory. Every
command reads its file on standard input and writes to /dev/null, in C.UTF-8. Each pair
of commands runs `--repeats` times (start-up: `--startup-repeats`), taking turns; the
tables give median wall times and, from three more runs of each under GNU time, the
largest peak resident set size.
"""

from __future__ import annotations

import argparse
import os
import random
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SENTENCES = [
    "The quick brown fox jumps over the lazy dog while the farmer watches from the porch.",
    "Please keep your ticket until the end of the journey; inspectors may ask to see it.",
    "Zoë and Renée ate crème brûlée at the café before the evening concert began.",
    "Le cœur a ses raisons que la raison ne connaît point, disait Pascal à ses amis.",
    "Über den Wolken muss die Freiheit wohl grenzenlos sein, sang er leise vor sich hin.",
    "Mañana por la mañana iremos al mercado a comprar pan, queso y aceitunas.",
    "A língua portuguesa tem palavras como saudade, que não se traduzem facilmente.",
    "Jag tycker om att promenera längs stranden när solen går ner över havet.",
    "Żółta łódź płynęła powoli wzdłuż brzegu, a dzieci machały do rybaków.",
    "Příliš žluťoučký kůň úpěl ďábelské ódy celou noc až do rána.",
    "Съешь же ещё этих мягких французских булок да выпей чаю.",
    "Москва — столица России, и зимой там бывает очень холодно и снежно.",
    "Η γλώσσα μου έδωσαν ελληνική, το σπίτι φτωχικό στις αμμουδιές του Ομήρου.",
    "Բարի գալուստ Երևան, որտեղ լեռները նայում են քաղաքին ամեն առավոտ։",
    "ქართული ენა ერთ-ერთი უძველესი ენაა კავკასიაში და აქვს საკუთარი დამწერლობა.",
    "שלום עולם, היום יום יפה ואנחנו הולכים לים עם כל המשפחה.",
    "مرحبا بالعالم، اليوم يوم جميل ونحن ذاهبون إلى البحر مع العائلة.",
    "हिन्दी भारत की राजभाषाओं में से एक है और करोड़ों लोग इसे बोलते हैं।",
    "বাংলা ভাষা বিশ্বের অন্যতম প্রধান ভাষা, যার সাহিত্য অত্যন্ত সমৃদ্ধ।",
    "தமிழ் உலகின் மிகப் பழமையான மொழிகளில் ஒன்றாகும், அதன் இலக்கியம் நீண்டது.",
    "ภาษาไทยเป็นภาษาที่มีวรรณยุกต์ และเขียนโดยไม่เว้นวรรคระหว่างคำ",
    "Tiếng Việt có sáu thanh điệu và được viết bằng chữ Quốc ngữ dựa trên chữ Latinh.",
    "日本語のテキストを端末で折り返すと、全角文字は二桁を占めます。",
    "東京の春は桜が美しく、多くの人が公園で花見を楽しみます。",
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
    "汉字在终端里占两个字符宽度，所以对齐表格时要特别小心。",
    "學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？",
    "한국어 텍스트도 두 칸씩 차지합니다. 서울의 겨울은 꽤 춥습니다.",
    "오늘 저녁에는 친구들과 함께 김치찌개와 불고기를 먹을 예정입니다.",
    "ＦＵＬＬＷＩＤＴＨ　ｆｏｒｍｓ！　全角の英数字も二桁です。",
    "Emoji take two columns each: 😀 🎉 👍 🚀 and the flags need a pair of letters 🇯🇵.",
    "Release notes: fixed 3 bugs 🐛, added 2 features ✨, removed 1 flag 🚩.",
    "Math: ∀x ∈ ℝ, x² ≥ 0; ∑ᵢ aᵢ = ∫ f(t) dt ≈ 3.14159 ± 0.00001.",
    "Box drawing: ┌──┬──┐ │  │  │ └──┴──┘ and arrows ← ↑ → ↓ ↔ stay one column.",
    "Combining marks: e\u0301 a\u0300 o\u0302 u\u0308 n\u0303 stay with their letters when folded.",
    "Ελληνικά με τόνους: ά έ ή ί ό ύ ώ και διαλυτικά ϊ ϋ.",
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.",
    "2026-12-21T01:31:05Z INFO worker[17] processed 4096 records in 12.5 ms",
    "Ще в ці дні не вмерла Україна, ні слава, ні воля, каже пісня.",
    "Türkçe karakterler: ğ, ü, ş, ı, ö, ç ve büyük harfler Ğ, Ü, Ş, İ, Ö, Ç.",
]

SEED = 20261221
GNU_TIME = shutil.which("time", path="/usr/bin:/bin")
SID = Path("/opt/termcols-ci/sid")


def make_mixed(path: Path, size: int) -> None:
    """Lines of one to four sentences, a few empty, until `size` bytes."""
    rng = random.Random(SEED)
    encoded = [s.encode() for s in SENTENCES]
    written = 0
    with open(path, "wb") as f:
        while written < size:
            n = rng.choice((0, 1, 1, 1, 2, 2, 3, 4))
            written += f.write(b" ".join(rng.choice(encoded) for _ in range(n)) + b"\n")


def make_one_line(path: Path, size: int) -> None:
    rng = random.Random(SEED)
    encoded = [s.encode() for s in SENTENCES]
    parts, total = [], 0
    while total < size:
        s = rng.choice(encoded)
        parts.append(s)
        total += len(s) + 1
    path.write_bytes(b" ".join(parts) + b"\n")


def run_once(argv: list[str], path: Path, env: dict[str, str]) -> float:
    with open(path, "rb") as source, open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        status = subprocess.run(argv, stdin=source, stdout=sink, env=env).returncode
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(argv)} exited with {status}")
    return elapsed


def peak_kib(argv: list[str], path: Path, env: dict[str, str], runs: int = 3) -> int:
    """Largest peak RSS of a few runs, from GNU time, which starts the command from its
    own small process: a child started from this Python would count this process's
    memory in."""
    if not GNU_TIME:
        return 0
    peaks = []
    for _ in range(runs):
        with tempfile.NamedTemporaryFile("r") as report, open(path, "rb") as source:
            command = [GNU_TIME, "-f", "%M", "-o", report.name, *argv]
            subprocess.run(command, stdin=source, stdout=subprocess.DEVNULL, env=env)
            peaks.append(int(report.read().split()[-1]))
    return max(peaks)


def measure_pair(peer: list[str], ours: list[str], path: Path, repeats: int, env: dict[str, str]) -> list[float]:
    """Median wall time of each of two commands, run in turn so that a change in the
    machine's load falls on both."""
    times: list[list[float]] = [[], []]
    for _ in range(repeats):
        for i, argv in enumerate((peer, ours)):
            times[i].append(run_once(argv, path, env))
    return [statistics.median(t) for t in times]


def version_of(argv: list[str]) -> str:
    done = subprocess.run([*argv, "--version"], capture_output=True, text=True)
    return done.stdout.splitlines()[0] if done.returncode == 0 and done.stdout else "?"


def make_ascii(path: Path, size: int) -> None:
    """Lines of zero to thirty words of ASCII letters, until `size` bytes."""
    rng = random.Random(SEED)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 10))) for _ in range(2000)]
    written = 0
    with open(path, "wb") as f:
        while written < size:
            written += f.write((" ".join(rng.choice(words) for _ in range(rng.randint(0, 30))) + "\n").encode())


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--startup-repeats", type=int, default=101)
    parser.add_argument("--size", type=float, default=50.0, help="input size in MB (10^6 bytes)")
    default_sid = f"chroot {SID}" if (SID / "usr/bin/fold").exists() and os.geteuid() == 0 else ""
    parser.add_argument(
        "--sid", default=default_sid, help="the prefix that runs coreutils 9.10's programs ('' for this machine's)"
    )
    parser.add_argument("--termcols", default=str(Path(sys.executable).parent / "termcols"))
    parser.add_argument("--keep", type=Path, help="write the input files here and keep them")
    args = parser.parse_args()

    termcols = args.termcols
    for tool in ("fold", "cut", "wc"):
        if shutil.which(tool) is None:
            sys.exit(f"coreutils {tool} is not on PATH")
    # Column-aware tools count columns of multibyte characters only in a UTF-8 locale.
    env = dict(os.environ, LC_ALL="C.UTF-8")
    sid = shlex.split(args.sid)

    folder = args.keep or Path(tempfile.mkdtemp(prefix="termcols-bench-"))
    folder.mkdir(parents=True, exist_ok=True)
    mixed, ascii_text = folder / "mixed.txt", folder / "ascii.txt"
    one_line, tiny = folder / "one-line.txt", folder / "tiny.txt"
    size = int(args.size * 1e6)
    make_mixed(mixed, size)
    make_ascii(ascii_text, size)
    make_one_line(one_line, size)
    tiny.write_bytes(b"hello world\n")

    def lines_of(path: Path) -> int:
        with open(path, "rb") as f:
            return sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))

    print(
        f"input: {mixed.stat().st_size / 1e6:.1f} MB, {lines_of(mixed)} lines of mixed scripts; "
        f"{ascii_text.stat().st_size / 1e6:.1f} MB, {lines_of(ascii_text)} lines of ASCII; "
        f"one-line file {one_line.stat().st_size / 1e6:.1f} MB"
    )
    peer_version = version_of([*sid, "fold"])
    print(f"{version_of([termcols])}; {version_of(['fold'])}; peers: {peer_version} ({' '.join(sid) or 'PATH'})")
    print(
        f"median wall time of {args.repeats} runs each ({args.startup_repeats} for start-up), "
        "the two commands of a row taking turns\n"
    )
    peer_name = re.sub(r".*\) ", "", peer_version)

    # (task, input's name, peer's name, peer, ours, input, goal)
    rows = [
        ("start-up: fold -w 4, one line", "", "fold 9.1", ["fold", "-w", "4"], [termcols, "fold", "-w", "4"], tiny, 1.0)
    ]
    tasks = [
        (["fold", "-w", "40"], ["fold", "-w", "40"]),
        (["fold", "-s", "-w", "40"], ["fold", "-s", "-w", "40"]),
        (["wc", "-L"], ["width", "--max"]),
        (["cut", "-c", "5-30"], ["cut", "-c", "5-30"]),
        (["cut", "-c", "1-3,10-20,40-"], ["cut", "-c", "1-3,10-20,40-"]),
    ]
    for data, label in ((mixed, "mixed"), (ascii_text, "ASCII")):
        for peer, ours in tasks:
            rows.append((" ".join(ours), label, f"{peer[0]} {peer_name}", [*sid, *peer], [termcols, *ours], data, 0.5))

    header = (
        f"| {'task':<30} | {'input':<5} | {'peer':<10} | {'peer':>9} | {'termcols':>9} | {'ratio':>6} "
        f"| {'goal':>6} | {'':<6} |"
    )
    print(header)
    print("|" + "|".join("-" * len(cell) for cell in header.split("|")[1:-1]) + "|")
    for name, label, peer_name_shown, peer, ours, path, goal in rows:
        repeats = args.startup_repeats if path is tiny else args.repeats
        peer_time, our_time = measure_pair(peer, ours, path, repeats, env)
        ratio = our_time / peer_time
        verdict = "met" if ratio <= goal else "missed"
        shown = [f"{t * 1e3:>7.2f}ms" if path is tiny else f"{t:>8.3f}s" for t in (peer_time, our_time)]
        print(
            f"| {name:<30} | {label:<5} | {peer_name_shown:<10} | {shown[0]:>9} | {shown[1]:>9} | {ratio:>5.2f}x "
            f"| {goal:>5.1f}x | {verdict:<6} |"
        )

    print(
        "\nlargest peak RSS of three runs each under GNU time, beside this machine's coreutils; goal: termcols <= "
        "the peer's peak plus the longest line\n"
    )
    header = (
        f"| {'task':<22} | {'file':<9} | {'peer':<9} | {'peer RSS':>10} | {'termcols RSS':>12} "
        f"| {'goal':>10} | {'':<6} |"
    )
    print(header)
    print("|" + "|".join("-" * len(cell) for cell in header.split("|")[1:-1]) + "|")
    longest = {mixed: max(map(len, mixed.read_bytes().split(b"\n"))), one_line: one_line.stat().st_size}
    for peer, ours in tasks:
        for data, label in ((mixed, "lines"), (one_line, "one line")):
            peer_kib, our_kib = peak_kib(peer, data, env), peak_kib([termcols, *ours], data, env)
            goal_kib = peer_kib + longest[data] / 1024
            verdict = "met" if our_kib <= goal_kib else "missed"
            print(
                f"| {' '.join(ours):<22} | {label:<9} | {peer[0] + ' 9.1':<9} | {peer_kib / 1024:>6.1f} MiB "
                f"| {our_kib / 1024:>8.1f} MiB | {goal_kib / 1024:>6.1f} MiB | {verdict:<6} |"
            )
    if args.keep is None:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
