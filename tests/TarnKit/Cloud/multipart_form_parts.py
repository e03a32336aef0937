#!/usr/bin/env python3
"""Reads a multipart/form-data body with Python's own email package and prints what it finds, so
that the feedback form is checked by a parser that shares no code with the writer.

Usage: multipart_form_parts.py <body file> <Content-Type header value>

Prints one JSON object: {"defects": [...], "parts": [{"headers": [[name, value], ...], "name": ...,
"filename": ..., "content_type": ..., "size": n, "sha256": hex}, ...]}.
"""
import email.parser
import email.policy
import hashlib
import json
import sys


def main() -> int:
    with open(sys.argv[1], "rb") as handle:
        body = handle.read()
    content_type = sys.argv[2].encode("ascii")
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"MIME-Version: 1.0\r\nContent-Type: " + content_type + b"\r\n\r\n" + body)
    if not message.is_multipart():
        print(json.dumps({"defects": ["not multipart"], "parts": []}))
        return 0
    parts = []
    for part in message.iter_parts():
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "headers": [[name, str(value)] for name, value in part.items()],
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "content_type": part.get("Content-Type"),
            "size": len(payload),
            "sha256": hashlib.sha256(payload).hexdigest(),
        })
    defects = [type(defect).__name__ for defect in message.defects]
    for part in message.iter_parts():
        defects += [type(defect).__name__ for defect in part.defects]
    print(json.dumps({"defects": defects, "parts": parts}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
