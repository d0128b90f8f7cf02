"""A WebSocket peer nobody here wrote (Debian's python3-websockets) talking
to the test server over TLS: text, binary, a large message, ping, close."""
import asyncio
import ssl
import sys

import websockets


async def main(port: int) -> None:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    async with websockets.connect(
        f"wss://127.0.0.1:{port}/", ssl=context, max_size=None, compression=None, close_timeout=1
    ) as ws:
        await ws.send("héllo, wörld")
        assert await ws.recv() == "héllo, wörld"
        blob = bytes(range(256)) * 1000
        await ws.send(blob)
        assert await ws.recv() == blob
        # The server answers pings with an empty pong.
        pong = await ws.ping(b"")
        await asyncio.wait_for(pong, 10)
        # A fragmented message (the library fragments iterables).
        await ws.send(["frag-", "mented"])
        assert await ws.recv() == "frag-mented"
    print("interop ok")


asyncio.run(asyncio.wait_for(main(int(sys.argv[1])), 30))
