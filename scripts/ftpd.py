#!/usr/bin/python3
"""A throw-away FTP server on loopback for the white-list upload (scripts/run and the tests).

    scripts/ftpd.py --dir FOLDER --user NAME --password WORD [--port N]

Listens on 127.0.0.1 (port 0 picks a free one), prints "listening on PORT" as its first line and
serves FOLDER to that one account, which may write there. SIGTERM or SIGINT ends it.
"""
import argparse
import logging
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.dir, perm="elradfmw")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None  # any free port for passive transfers
    handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 16
    port = server.socket.getsockname()[1]
    print(f"listening on {port}", flush=True)

    def stop(*_):
        server.close_all()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
