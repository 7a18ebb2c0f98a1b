"""The bench's texts, written by hand: the real-language lines and the mixed text made of
them. Every benchmark takes them from here (run.py and those that import it, and the
native flat_bench.cpp through the file this writes), so each line is written once.

    python bench/lines.py PATH      writes every line and the mixed megabyte as UTF-8
                                    records for the native benches: "NAME<TAB>BYTES\n",
                                    the bytes, "\n"

Standard library only: no termcols, no peers.
"""

import sys
import unicodedata

ASCII_LINE = ("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.  ")[:80]
JAPANESE_LINE = "東京は今日も晴れ。明日の会議は午後３時から、第２会議室で行います。よろしくお願いします！"
CHINESE_LINE = "今天下午三点在二楼会议室开会，请大家准时参加。如有问题，请联系王经理（电话：８８６６）。"
KOREAN_LINE = "오늘 저녁에 친구들과 함께 종로에서 비빔밥을 먹었어요. 정말 맛있었고, 다음 주에 또 가기로 했어요!"
# Decomposed, as text typed on some systems arrives: every accent a combining mark.
LATIN_COMBINING_LINE = unicodedata.normalize(
    "NFD", "Ça va? Les élèves étaient ravis de l'été à Noël; naïve façade, crème brûlée, señor Núñez."
)
GREEK_LINE = "Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο, και όλοι γελούν στην αυλή."
CYRILLIC_LINE = "Съешь же ещё этих мягких французских булок да выпей чаю — сказал он, улыбаясь."
EMOJI_LINE = (
    "Family 👨\u200d👩\u200d👧\u200d👦 at the beach 🏖️, thumbs 👍🏽👍🏿, coder 🧑🏾\u200d💻, "
    "flag 🏳️\u200d🌈, love ❤️, party 🎉😀!"
)
STR_LINES = [
    ("ASCII line (80)", ASCII_LINE),
    ("Japanese line", JAPANESE_LINE),
    ("Chinese line", CHINESE_LINE),
    ("Korean line", KOREAN_LINE),
    ("Latin line, combining marks", LATIN_COMBINING_LINE),
    ("Greek line", GREEK_LINE),
    ("Cyrillic line", CYRILLIC_LINE),
    ("emoji line, modifiers and ZWJ", EMOJI_LINE),
]
# Joined by blanks: a line feed is a control character, at which the wcwidth peers stop
# with -1 instead of measuring on.
MIXED = " ".join(text for _, text in STR_LINES) + " "


def long_text(nbytes):
    """Repeats of the mixed lines, cut at a character so that the UTF-8 form fits nbytes."""
    data = (MIXED * (nbytes // len(MIXED.encode()) + 1)).encode()[:nbytes]
    return data.decode("utf-8", "ignore")


MIB = 1 << 20
LONG_NAME = "1 MiB mixed"


def write_records(path):
    records = list(STR_LINES) + [(LONG_NAME, long_text(MIB))]
    with open(path, "wb") as f:
        for name, text in records:
            data = text.encode()
            f.write(b"%s\t%d\n" % (name.encode(), len(data)) + data + b"\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python bench/lines.py PATH")
    write_records(sys.argv[1])
