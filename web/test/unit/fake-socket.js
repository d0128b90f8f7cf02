// A WebSocket stand-in for unit tests: records what the library sends and
// lets the test play the agent's side.
export class FakeSocket {
  constructor() {
    this.sent = [];
    this.closed = false;
    this.onmessage = null;
    this.onclose = null;
    this.onerror = null;
    this.onSend = null;
  }
  send(data) {
    this.sent.push(typeof data === 'string' ? data : new Uint8Array(data));
    this.onSend?.(data);
  }
  close() {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.({ code: 1000 });
  }
  // The agent's side.
  receive(data) {
    this.onmessage?.({ data: typeof data === 'string' ? data : new Uint8Array(data).buffer });
  }
  drop(code = 1006) {
    this.closed = true;
    this.onclose?.({ code });
  }
}

export const hex = (text) => Uint8Array.from(text.split(/\s+/).filter(Boolean).map((b) => parseInt(b, 16)));
export const toHex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
