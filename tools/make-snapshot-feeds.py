#!/usr/bin/env python3
"""Makes what the snapshot session's feed server needs, with the openssl command
line, in OUT_DIR: a certificate authority (ca.pem) and a server certificate for
127.0.0.1 (server.pem, server.key); a P-256 signing key whose public point is in
feed-keys.txt as the add-on's key entry ("s1:" + Base64); and three signed feeds,
feed-1.json (no message), feed-2.json (three) and feed-3.json (seven), whose
messages are shown from two days before today to twenty days after it.

Usage: make-snapshot-feeds.py OUT_DIR"""
import datetime
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from loopback_tls import SigningKey, make_certificates  # noqa: E402

KEY_ID = "s1"


def message(mid, kind, english, romanian, link=None, important=False):
    now = datetime.datetime.now(datetime.timezone.utc)
    texts = {}
    for language, (title, body, button) in (("en", english), ("ro", romanian)):
        text = {"title": title}
        if body:
            text["body"] = body
        if button:
            text["button"] = button
        texts[language] = text
    m = {
        "id": mid,
        "type": kind,
        "from": (now - datetime.timedelta(days=2)).strftime("%Y-%m-%dT%H:%MZ"),
        "until": (now + datetime.timedelta(days=20)).strftime("%Y-%m-%dT%H:%MZ"),
        "text": texts,
    }
    if important:
        m["priority"] = "important"
    if link:
        m["link"] = link
    return m


THREE = [
    message("update-1-2-1", "update",
            ("TALVERO One 1.2.1 is ready", "Terranel reads polyline widths and Brevane keeps its custom properties.",
             "What's new"),
            ("TALVERO One 1.2.1 este gata", "Terranel citește lățimile polilinilor.", "Ce e nou"),
            "https://talvero.ro/one/1.2.1", important=True),
    message("course-terranel", "course",
            ("Terranel course: from survey to mesh", "Two evenings in January, online.", "Sign up"),
            ("Curs Terranel: de la ridicare la mesh", "Două seri în ianuarie, online.", "Înscriere"),
            "https://learn.talvero.ro/terranel"),
    message("support-hours", "news",
            ("Holiday support hours", "Support answers between 10:00 and 14:00 until 5 January.", None),
            ("Program de sărbători", "Suportul răspunde între 10:00 și 14:00 până pe 5 ianuarie.", None)),
]

MORE = THREE + [
    message("maintenance-sunday", "maintenance",
            ("Download server maintenance on Sunday", "Updates may not be found between 08:00 and 09:00.", None),
            ("Mentenanță duminică", "Actualizările pot lipsi între 08:00 și 09:00.", None)),
    message("offer-yearly", "offer",
            ("15% off the yearly licence until the end of the month", None, "See the offer"),
            ("15% reducere la licența anuală", None, "Vezi oferta"), "https://www.talvero.ro/oferta"),
    message("overmont-stack", "news",
            ("New in Overmont: the stack at a point", "Click anywhere in the plan to see what lies under it.",
             None),
            ("Nou în Overmont: stiva dintr-un punct", "Apăsați oriunde în plan.", None)),
    message("brevane-webinar", "course",
            ("Brevane webinar: documents from one workbook", None, "Register"),
            ("Webinar Brevane", None, "Înregistrare"), "https://learn.talvero.ro/brevane"),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)

    make_certificates(out, "feed snapshots")
    key = SigningKey(out, KEY_ID)
    (out / "feed-keys.txt").write_text(key.entry)

    for number, messages in ((1, []), (2, THREE), (3, MORE)):
        payload = json.dumps({"schema": 1, "kind": "talvero-one-messages", "sequence": number,
                              "messages": messages}, ensure_ascii=False).encode()
        (out / f"feed-{number}.json").write_text(key.envelope("feed", payload))
    return 0


if __name__ == "__main__":
    sys.exit(main())
