/* wsload - echo load driver for ws://, wss://, tcp:// and tls:// targets,
 * and command load driver for the Quorix agent (qx://, qxs://).
 *
 * Opens C connections (blocking connect, TLS and WebSocket handshakes first),
 * then for a fixed time keeps W messages of S bytes in flight on each:
 * W=1 is a closed loop (send, wait for the reply, send the next one).
 * W=0 streams S-byte blocks one way (for a peer that discards what it reads).
 * ws/wss: every reply must equal what was sent, byte for byte, unless -a
 * (any one data message counts as the reply, e.g. a JSON answer to a command
 * frame read from a file with -f).  tcp/tls: raw bytes, S back for S sent.
 * Epoll, non-blocking sockets, one or more threads; the measured window
 * starts after a warm-up.
 *
 * qx:// and qxs:// (agent mode): each connection does the WebSocket upgrade,
 * reads the agent's greeting, opens a session (opening message with the
 * identified-server key and an identity token for pairing id -i, challenge
 * answered, WAITING skipped, OK required), sends one probe command and keeps
 * its answer as the reference; then the closed loop sends the command with a
 * fresh request identifier each time, and every answer must be a binary
 * message [worker id][that request id][length][the reference block].  The
 * default command is the information family's encoding query (family 111,
 * command 0, "UTF8"), whose answer must be {"response": true}; -f FILE gives
 * another command (the bytes after the request identifier: family, command
 * number, fields).  -I SECS only opens the sessions and holds them idle.
 *
 * Prints one row: messages/s, MB/s of reply payload (sent payload for W=0),
 * round-trip p50/p99 in microseconds, and CPU use of this driver, of the peer
 * processes given with -p, and of everything else on the machine (kernel
 * softirq work and other processes), each in % of one core; us/msg is the
 * peer's CPU time per message, which does not depend on how the two cores
 * were shared between driver and peer.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static int opt_conns = 16, opt_threads = 1, opt_window = 1, opt_verbose, opt_any;
static int opt_ver, opt_noprobe; /* agent: protocol version 0/1 (-V), no probe (-q) */
static double opt_hold = -1;     /* agent: -I SECS hold the sessions idle, no load */
static const char *opt_pairing = "srv-test-1", *opt_expect;
static size_t opt_size = 16;
static double opt_dur = 2.0, opt_warm = 0.5;
static const char *opt_name, *opt_pids, *opt_proto, *opt_file, *opt_setup;
static char opt_headers[4096];

static int is_ws, is_tls, is_agent;
static char host[300], port[16], path[1024];
static unsigned char *payload, *frame; /* expected echo; bytes sent per message */
static size_t frame_len, frame_hdr;    /* frame_hdr: WebSocket header + mask bytes */
static const unsigned char ws_mask[4] = {0x37, 0xfa, 0x21, 0x3d};
/* agent mode: command body (after the request id), answer header length
   (worker id, request id, length), reference answer block */
static unsigned char *cmd_body, *ref_block;
static size_t cmd_len, ahdr, ref_len;
static pthread_mutex_t ref_lock = PTHREAD_MUTEX_INITIALIZER;
static SSL_CTX *ctx;
static uint64_t t_start, t_end; /* measured window, CLOCK_MONOTONIC ns */

typedef struct {
    int fd, queued, want_out, dead, outstanding;
    SSL *ssl;
    size_t out_off, in_len, in_cap, msg_got;
    unsigned char *in;
    uint64_t *ts; /* send times of the messages in flight (ring of W) */
    unsigned ts_head, ts_tail;
    unsigned char *fr;        /* frame to send: the shared one, or (agent) an own copy */
    unsigned send_seq, recv_seq; /* agent: request ids sent / expected next */
    unsigned char exp_hdr[8]; /* agent: expected answer header of the current reply */
} conn_t;

typedef struct {
    pthread_t th;
    int ep, n;
    conn_t **conns;
    uint32_t *lat; /* round trips in ns, capped at ~4 s */
    size_t nlat, caplat;
    uint64_t msgs, bytes, errors, pings;
} worker_t;

static void die(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "wsload: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\n");
    va_end(ap);
    ERR_print_errors_fp(stderr);
    exit(2);
}

static uint64_t now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + ts.tv_nsec;
}

/* >0 bytes moved, 0 would block, -1 closed or failed */
static ssize_t io_read(conn_t *c, void *b, size_t n)
{
    if (!c->ssl) {
        ssize_t r = read(c->fd, b, n);
        return r > 0 ? r : (r < 0 && errno == EAGAIN) ? 0 : -1;
    }
    int r = SSL_read(c->ssl, b, n > INT_MAX ? INT_MAX : (int)n);
    if (r > 0) return r;
    int e = SSL_get_error(c->ssl, r);
    return (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) ? 0 : -1;
}

static ssize_t io_write(conn_t *c, const void *b, size_t n)
{
    if (!c->ssl) {
        ssize_t r = write(c->fd, b, n);
        return r > 0 ? r : (r < 0 && errno == EAGAIN) ? 0 : -1;
    }
    int r = SSL_write(c->ssl, b, n > INT_MAX ? INT_MAX : (int)n);
    if (r > 0) return r;
    int e = SSL_get_error(c->ssl, r);
    return (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) ? 0 : -1;
}

static void parse_url(const char *url)
{
    const char *p;
    if (!strncmp(url, "ws://", 5)) is_ws = 1, p = url + 5;
    else if (!strncmp(url, "wss://", 6)) is_ws = is_tls = 1, p = url + 6;
    else if (!strncmp(url, "tcp://", 6)) p = url + 6;
    else if (!strncmp(url, "tls://", 6)) is_tls = 1, p = url + 6;
    else if (!strncmp(url, "qx://", 5)) is_ws = is_agent = 1, p = url + 5;
    else if (!strncmp(url, "qxs://", 6)) is_ws = is_agent = is_tls = 1, p = url + 6;
    else die("URL must start with ws:// wss:// tcp:// tls:// qx:// or qxs://");
    const char *slash = strchr(p, '/');
    size_t hl = slash ? (size_t)(slash - p) : strlen(p);
    char hp[300];
    if (hl >= sizeof hp) die("host too long");
    memcpy(hp, p, hl);
    hp[hl] = 0;
    snprintf(path, sizeof path, "%s", slash ? slash : "/");
    char *colon = strrchr(hp, ':');
    if (!colon) die("URL needs an explicit port");
    *colon = 0;
    snprintf(port, sizeof port, "%s", colon + 1);
    char *h = hp;
    if (h[0] == '[') h++, h[strlen(h) - 1] = 0; /* [::1] */
    snprintf(host, sizeof host, "%s", h);
}

static void build_frame(void)
{
    const unsigned char *mask = ws_mask;
    payload = malloc(opt_size);
    for (size_t i = 0; i < opt_size; i++) payload[i] = (unsigned char)(i * 7 + 3);
    if (is_agent) { /* [worker id 0 when -V 1][request id, patched per send][command] */
        size_t w = opt_ver ? 2 : 0;
        memset(payload, 0, w + 2);
        memcpy(payload + w + 2, cmd_body, cmd_len);
    } else if (opt_file) {
        FILE *f = fopen(opt_file, "rb");
        if (!f || fread(payload, 1, opt_size, f) != opt_size) die("cannot read %s", opt_file);
        fclose(f);
    }
    if (!is_ws) {
        frame = payload, frame_len = opt_size;
        return;
    }
    frame = malloc(opt_size + 14);
    size_t h = 0;
    frame[h++] = 0x82; /* FIN, binary */
    if (opt_size < 126) frame[h++] = 0x80 | opt_size;
    else if (opt_size <= 65535) {
        frame[h++] = 0x80 | 126;
        frame[h++] = opt_size >> 8, frame[h++] = opt_size & 0xff;
    } else {
        frame[h++] = 0x80 | 127;
        for (int i = 7; i >= 0; i--) frame[h++] = (uint64_t)opt_size >> (8 * i);
    }
    memcpy(frame + h, mask, 4); /* fixed mask: the masked payload is built once */
    h += 4;
    frame_hdr = h;
    for (size_t i = 0; i < opt_size; i++) frame[h + i] = payload[i] ^ mask[i & 3];
    frame_len = h + opt_size;
}

static void ws_handshake(conn_t *c)
{
    unsigned char rnd[16], sha[SHA_DIGEST_LENGTH];
    char key[32], accept[64], req[6144], buf[1024];
    for (int i = 0; i < 16; i++) rnd[i] = rand();
    EVP_EncodeBlock((unsigned char *)key, rnd, 16);
    int n = snprintf(req, sizeof req,
                     "GET %s HTTP/1.1\r\nHost: %s:%s\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                     "Sec-WebSocket-Version: 13\r\n%s%s%s%s\r\n",
                     path, host, port, key, opt_proto ? "Sec-WebSocket-Protocol: " : "",
                     opt_proto ? opt_proto : "", opt_proto ? "\r\n" : "", opt_headers);
    for (int off = 0; off < n;) {
        ssize_t r = io_write(c, req + off, n - off);
        if (r <= 0) die("handshake write failed");
        off += r;
    }
    char *end;
    while (!(end = memmem(c->in, c->in_len, "\r\n\r\n", 4))) {
        ssize_t r = io_read(c, c->in + c->in_len, c->in_cap - c->in_len - 1);
        if (r <= 0) die("handshake: connection closed");
        c->in_len += r;
    }
    size_t hdr_len = end + 4 - (char *)c->in;
    c->in[hdr_len - 2] = 0;
    if (strncmp((char *)c->in, "HTTP/1.1 101", 12))
        die("handshake refused: %.*s", (int)(strcspn((char *)c->in, "\r")), c->in);
    snprintf(buf, sizeof buf, "%s258EAFA5-E914-47DA-95CA-C5AB0DC85B11", key);
    SHA1((unsigned char *)buf, strlen(buf), sha);
    EVP_EncodeBlock((unsigned char *)accept, sha, SHA_DIGEST_LENGTH);
    char *a = strcasestr((char *)c->in, "\r\nSec-WebSocket-Accept:");
    if (!a) die("handshake: no Sec-WebSocket-Accept");
    a += 23;
    a += strspn(a, " \t");
    if (strncmp(a, accept, strlen(accept))) die("handshake: wrong Sec-WebSocket-Accept");
    memmove(c->in, c->in + hdr_len, c->in_len - hdr_len); /* keep early frames */
    c->in_len -= hdr_len;
}

/* ---------------------------------------------------------------- agent mode
 * Session opening as the agent expects it: RC4 + URL-safe base64. */
static const char ident_key[] =
    "wE1ag7r6fbktmbriGunrKU1FtlwQXEMFyOdfezEIky611nXykXahESKMnrYJM3BdzrWoHJ9TPk1a4KY3heXYKMUpW6iMyia"
    "S5rXCz8BezUHKwg0CU9B2iYYAsxncCOhZLAhGmFwTNvpJwh5RYcwl92zLnd82TlAxTa7KjVzBAdq8PzCng4TyhyTrND41KtRh"
    "YhIUtyAligFENqq1gwSatxF7A378fJGCT8cB8xWRrhWz52gw6EzwvDZW9VAa2kL6";
static const char b64url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

static void rc4(const char *key, unsigned char *d, size_t n)
{
    unsigned char st[256], t;
    size_t kl = strlen(key);
    unsigned i, j = 0;
    for (i = 0; i < 256; i++) st[i] = i;
    for (i = 0; i < 256; i++) {
        j = (j + st[i] + (unsigned char)key[i % kl]) & 255;
        t = st[i], st[i] = st[j], st[j] = t;
    }
    i = j = 0;
    for (size_t k = 0; k < n; k++) {
        i = (i + 1) & 255, j = (j + st[i]) & 255;
        t = st[i], st[i] = st[j], st[j] = t;
        d[k] ^= st[(st[i] + st[j]) & 255];
    }
}

/* Encode(key, data): URL-safe base64, padded, of RC4(key, data); out gets a C string */
static void auth_encode(const char *key, const void *data, size_t n, char *out)
{
    unsigned char *b = malloc(n + 1);
    memcpy(b, data, n);
    rc4(key, b, n);
    size_t o = 0;
    for (size_t i = 0; i < n; i += 3) {
        unsigned v = b[i] << 16 | (i + 1 < n ? b[i + 1] << 8 : 0) | (i + 2 < n ? b[i + 2] : 0);
        out[o++] = b64url[v >> 18 & 63], out[o++] = b64url[v >> 12 & 63];
        out[o++] = i + 1 < n ? b64url[v >> 6 & 63] : '=';
        out[o++] = i + 2 < n ? b64url[v & 63] : '=';
    }
    out[o] = 0;
    free(b);
}

/* Decode(key, text): returns the byte count written to out, -1 on a bad character */
static long auth_decode(const char *key, const unsigned char *t, size_t n, unsigned char *out)
{
    unsigned v = 0, bits = 0;
    long o = 0;
    for (size_t i = 0; i < n && t[i] != '='; i++) {
        const char *q = t[i] ? strchr(b64url, t[i]) : NULL;
        if (!q) return -1;
        v = v << 6 | (unsigned)(q - b64url), bits += 6;
        if (bits >= 8) bits -= 8, out[o++] = v >> bits & 255;
    }
    rc4(key, out, o);
    return o;
}

/* blocking write of one masked frame (setup only) */
static void ws_send_blocking(conn_t *c, int opcode, const void *data, size_t n)
{
    unsigned char *f = malloc(n + 14), m[4];
    size_t h = 0;
    f[h++] = 0x80 | opcode;
    if (n < 126) f[h++] = 0x80 | n;
    else if (n <= 65535) f[h++] = 0x80 | 126, f[h++] = n >> 8, f[h++] = n & 255;
    else {
        f[h++] = 0x80 | 127;
        for (int i = 7; i >= 0; i--) f[h++] = (uint64_t)n >> (8 * i);
    }
    for (int i = 0; i < 4; i++) m[i] = rand();
    memcpy(f + h, m, 4), h += 4;
    for (size_t i = 0; i < n; i++) f[h + i] = ((const unsigned char *)data)[i] ^ m[i & 3];
    for (size_t off = 0; off < h + n;) {
        ssize_t r = io_write(c, f + off, h + n - off);
        if (r <= 0) die("session: write failed");
        off += r;
    }
    free(f);
}

/* blocking read of one data message (fragments joined, pings skipped), setup only;
   returns its opcode (1 text, 2 binary) and a malloc'd, 0-terminated payload */
static int ws_recv_blocking(conn_t *c, unsigned char **out, size_t *outlen, const char *what)
{
    unsigned char *msg = NULL;
    size_t mlen = 0;
    int op = -1;
    for (;;) {
        size_t hl = 2;
        uint64_t len = 0;
        int have = 0;
        if (c->in_len >= 2) {
            unsigned char *p = c->in;
            len = p[1] & 0x7f;
            if (len == 126 && c->in_len >= 4) len = (p[2] << 8) | p[3], hl = 4, have = 1;
            else if (len == 127 && c->in_len >= 10) {
                len = 0, hl = 10, have = 1;
                for (int i = 2; i < 10; i++) len = len << 8 | p[i];
            } else if (len < 126) have = 1;
            if (have && len > (1u << 26)) die("session: frame too large while waiting for %s", what);
            if (have && hl + len > c->in_cap) c->in = realloc(c->in, c->in_cap = hl + len);
        }
        if (!have || c->in_len < hl + len) {
            ssize_t r = io_read(c, c->in + c->in_len, c->in_cap - c->in_len);
            if (r < 0) die("session: connection closed while waiting for %s", what);
            if (r == 0) die("session: no %s within 30 s", what);
            c->in_len += r;
            continue;
        }
        unsigned char *p = c->in, o = p[0] & 0x0f;
        if (p[1] & 0x80) die("session: masked frame from the agent");
        if (o == 8) die("session: agent sent close while waiting for %s", what);
        if (o == 1 || o == 2 || o == 0) {
            if (o != 0) op = o;
            msg = realloc(msg, mlen + len + 1);
            memcpy(msg + mlen, p + hl, len);
            mlen += len;
            msg[mlen] = 0;
        }
        int fin = p[0] & 0x80;
        memmove(c->in, c->in + hl + len, c->in_len - hl - len);
        c->in_len -= hl + len;
        if (o <= 2 && fin) break;
    }
    *out = msg, *outlen = mlen;
    return op;
}

/* greeting, opening message, challenge, pairing reply: die unless OK */
static void agent_session(conn_t *c)
{
    unsigned char *m, dec[1024];
    size_t n;
    char ck[25], tok[1024], idt[1024], json[512], msg[2200];
    struct timeval tv = {30, 0};
    setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (ws_recv_blocking(c, &m, &n, "greeting") != 1) die("session: greeting is not a text message");
    static int shown;
    if (opt_verbose && !shown++) fprintf(stderr, "# greeting %s\n", m);
    free(m);
    static const char alnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char chk[4 + sizeof ck];
    for (int i = 0; i < 24; i++) ck[i] = alnum[rand() % 62];
    ck[24] = 0;
    snprintf(chk, sizeof chk, "QRX1%s", ck);
    auth_encode(ident_key, chk, strlen(chk), tok);
    snprintf(json, sizeof json,
             "{\"pid\": \"%s\", \"servername\": \"Bench Server\", \"username\": \"Bench\", "
             "\"loginname\": \"bench\"}", opt_pairing);
    auth_encode(ident_key, json, strlen(json), idt);
    snprintf(msg, sizeof msg, "%s,ver=%d,idt=%s", tok, opt_ver, idt);
    ws_send_blocking(c, 1, msg, strlen(msg));
    if (ws_recv_blocking(c, &m, &n, "challenge") != 1) die("session: challenge is not a text message");
    long d = n < 700 ? auth_decode(ck, m, n, dec) : -1;
    free(m);
    if (d != 264 || memcmp(dec, "QRXCHAL:", 8)) die("session: bad challenge (decoded %ld bytes)", d);
    ws_send_blocking(c, 1, dec + 8, 256);
    for (int i = 0;; i++) {
        if (ws_recv_blocking(c, &m, &n, "pairing reply") != 1 || i > 3)
            die("session: unexpected pairing reply");
        int waiting = n == 7 && !memcmp(m, "WAITING", 7), ok = n == 2 && !memcmp(m, "OK", 2);
        if (!waiting && !ok) die("session: not admitted (reply '%.*s')", (int)(n > 40 ? 40 : n), m);
        free(m);
        if (ok) break;
    }
}

/* -S: one command (family, command number, fields) sent once after the
   session opened, before the measured ones (an upload or download to start);
   its answer is read and not checked */
static void agent_setup(conn_t *c)
{
    FILE *f = fopen(opt_setup, "rb");
    unsigned char body[4096], *m;
    size_t w = opt_ver ? 2 : 0, n = f ? fread(body + w + 2, 1, sizeof body - w - 2, f) : 0;
    if (f) fclose(f);
    if (n == 0) die("cannot read %s", opt_setup);
    memset(body, 0, w + 2);
    ws_send_blocking(c, 2, body, w + 2 + n);
    if (ws_recv_blocking(c, &m, &n, "setup answer") != 2) die("setup: answer is not a binary message");
    static int shown;
    if (opt_verbose && !shown++ && n >= ahdr)
        fprintf(stderr, "# setup answer: %.*s\n", (int)(n - ahdr > 120 ? 120 : n - ahdr), m + ahdr);
    free(m);
}

/* one command with request id 0; the first answer becomes the reference block */
static void agent_probe(conn_t *c)
{
    unsigned char *m;
    size_t n, w = opt_ver ? 2 : 0;
    ws_send_blocking(c, 2, payload, opt_size); /* request id 0 */
    if (ws_recv_blocking(c, &m, &n, "probe answer") != 2) die("probe: answer is not a binary message");
    if (n < ahdr || (w && (m[0] || m[1])) || m[w] || m[w + 1])
        die("probe: answer header wrong (%zu bytes)", n);
    size_t bl = (size_t)m[w + 2] << 24 | m[w + 3] << 16 | m[w + 4] << 8 | m[w + 5];
    if (bl != n - ahdr) die("probe: answer length %zu, block %zu", bl, n - ahdr);
    pthread_mutex_lock(&ref_lock);
    if (!ref_block) {
        if (opt_expect && !(bl == strlen(opt_expect) || (bl == strlen(opt_expect) + 1 && !m[n - 1])))
            die("probe: answer '%.*s' is not '%s'", (int)(bl > 200 ? 200 : bl), m + ahdr, opt_expect);
        if (opt_expect && memcmp(m + ahdr, opt_expect, strlen(opt_expect)))
            die("probe: answer '%.*s' is not '%s'", (int)(bl > 200 ? 200 : bl), m + ahdr, opt_expect);
        ref_len = bl, ref_block = malloc(bl + 1);
        memcpy(ref_block, m + ahdr, bl);
        if (opt_verbose)
            fprintf(stderr, "# answer (%zu bytes): %.*s\n", bl, (int)(bl > 120 ? 120 : bl), ref_block);
    } else if (bl != ref_len || memcmp(m + ahdr, ref_block, bl))
        die("probe: answers differ between connections");
    pthread_mutex_unlock(&ref_lock);
    free(m);
    c->send_seq = c->recv_seq = 1;
}

/* agent: does [c->msg_got, +len) of the current answer match what is expected? */
static int agent_match(conn_t *c, const unsigned char *p, size_t len)
{
    size_t off = c->msg_got;
    if (off + len > ahdr + ref_len) return 0;
    for (; len && off < ahdr; off++, p++, len--)
        if (*p != c->exp_hdr[off]) return 0;
    return !len || !memcmp(p, ref_block + (off - ahdr), len);
}

static void agent_expect_next(conn_t *c)
{
    size_t w = opt_ver ? 2 : 0;
    unsigned rid = c->recv_seq++ & 0xffff;
    memset(c->exp_hdr, 0, sizeof c->exp_hdr);
    c->exp_hdr[w] = rid >> 8, c->exp_hdr[w + 1] = rid & 255;
    for (int i = 0; i < 4; i++) c->exp_hdr[w + 2 + i] = (uint64_t)ref_len >> (24 - 8 * i);
}

static conn_t *open_conn(void)
{
    struct addrinfo hints = {.ai_socktype = SOCK_STREAM}, *ai;
    if (getaddrinfo(host, port, &hints, &ai)) die("cannot resolve %s", host);
    conn_t *c = calloc(1, sizeof *c);
    c->fd = socket(ai->ai_family, SOCK_STREAM, 0);
    if (c->fd < 0 || connect(c->fd, ai->ai_addr, ai->ai_addrlen))
        die("connect %s:%s: %s", host, port, strerror(errno));
    freeaddrinfo(ai);
    int one = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c->in_cap = 2 * (opt_size + 14) > 262144 ? 2 * (opt_size + 14) : 262144;
    c->in = malloc(c->in_cap);
    c->ts = calloc(opt_window ? opt_window : 1, sizeof *c->ts);
    if (is_tls) {
        c->ssl = SSL_new(ctx);
        SSL_set_fd(c->ssl, c->fd);
        SSL_set_mode(c->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE);
        if (SSL_connect(c->ssl) != 1) die("TLS handshake failed");
        if (opt_verbose && opt_verbose++ == 1)
            fprintf(stderr, "# %s %s\n", SSL_get_version(c->ssl), SSL_get_cipher_name(c->ssl));
    }
    if (is_ws) ws_handshake(c);
    c->fr = frame;
    if (is_agent) {
        agent_session(c);
        if (opt_setup) agent_setup(c);
        if (!opt_noprobe) agent_probe(c);
        c->fr = malloc(frame_len);
        memcpy(c->fr, frame, frame_len);
    }
    fcntl(c->fd, F_SETFL, fcntl(c->fd, F_GETFL) | O_NONBLOCK);
    return c;
}

static void kill_conn(worker_t *w, conn_t *c, const char *why)
{
    if (w->errors++ < 3) fprintf(stderr, "wsload: connection lost: %s\n", why);
    epoll_ctl(w->ep, EPOLL_CTL_DEL, c->fd, NULL);
    c->dead = 1;
}

static void set_out(worker_t *w, conn_t *c, int on)
{
    if (c->want_out == on) return;
    struct epoll_event ev = {.events = EPOLLIN | (on ? EPOLLOUT : 0), .data.ptr = c};
    epoll_ctl(w->ep, EPOLL_CTL_MOD, c->fd, &ev);
    c->want_out = on;
}

static void complete(worker_t *w, conn_t *c, size_t bytes)
{
    uint64_t t = now_ns(), sent = c->ts[c->ts_tail++ % opt_window];
    c->outstanding--;
    if (t < t_start || t >= t_end) return;
    w->msgs++, w->bytes += bytes;
    if (w->nlat == w->caplat) {
        w->caplat = w->caplat ? 2 * w->caplat : 1 << 16;
        w->lat = realloc(w->lat, w->caplat * sizeof *w->lat);
    }
    uint64_t d = t - sent;
    w->lat[w->nlat++] = d > UINT32_MAX ? UINT32_MAX : (uint32_t)d;
}

static void flush(worker_t *w, conn_t *c)
{
    while (c->queued > 0) {
        if (is_agent && c->out_off == 0) { /* a new request: next request id, masked */
            size_t at = frame_hdr + (opt_ver ? 2 : 0);
            unsigned rid = c->send_seq++ & 0xffff;
            c->fr[at] = (rid >> 8) ^ ws_mask[(at - frame_hdr) & 3];
            c->fr[at + 1] = (rid & 255) ^ ws_mask[(at + 1 - frame_hdr) & 3];
        }
        ssize_t r = io_write(c, c->fr + c->out_off, frame_len - c->out_off);
        if (r < 0) return kill_conn(w, c, "write failed");
        if (r == 0) return set_out(w, c, 1);
        c->out_off += r;
        if (c->out_off < frame_len) continue;
        c->out_off = 0;
        c->queued--;
        if (opt_window == 0) { /* stream: count blocks handed to the kernel */
            uint64_t t = now_ns();
            if (t >= t_start && t < t_end) w->msgs++, w->bytes += opt_size;
            if (t >= t_end) break;
            c->queued = 1;
        }
    }
    set_out(w, c, c->queued > 0);
}

static void pump(worker_t *w, conn_t *c)
{
    if (opt_window == 0 && c->queued == 0) c->queued = 1;
    while (opt_window && c->outstanding < opt_window) {
        c->ts[c->ts_head++ % opt_window] = now_ns();
        c->outstanding++, c->queued++;
    }
    flush(w, c);
}

/* consume complete frames (or raw bytes); -1 on a protocol fault */
static int parse(worker_t *w, conn_t *c, const char **why)
{
    if (!is_ws) {
        c->msg_got += c->in_len, c->in_len = 0;
        for (; c->msg_got >= opt_size; c->msg_got -= opt_size) complete(w, c, opt_size);
        return 0;
    }
    size_t pos = 0;
    for (;;) {
        size_t avail = c->in_len - pos, hl = 2;
        unsigned char *p = c->in + pos;
        if (avail < 2) break;
        uint64_t len = p[1] & 0x7f;
        if (p[1] & 0x80) return *why = "masked frame from server", -1;
        if (len == 126) {
            if (avail < 4) break;
            len = (p[2] << 8) | p[3], hl = 4;
        } else if (len == 127) {
            if (avail < 10) break;
            len = 0, hl = 10;
            for (int i = 2; i < 10; i++) len = len << 8 | p[i];
        }
        if (len > (1u << 28)) return *why = "frame too large", -1;
        if (avail < hl + len) {
            if (hl + len > c->in_cap) c->in = realloc(c->in, c->in_cap = hl + len);
            break;
        }
        unsigned char *pl = p + hl;
        switch (p[0] & 0x0f) {
        case 0: case 1: case 2: /* continuation, text, binary */
            if (is_agent) {
                if (c->msg_got == 0) {
                    if ((p[0] & 0x0f) != 2) return *why = "answer is not a binary message", -1;
                    if (!c->outstanding) return *why = "reply without a request", -1;
                    agent_expect_next(c);
                }
                if (!agent_match(c, pl, len)) return *why = "answer differs from the expected one", -1;
                c->msg_got += len;
                if (p[0] & 0x80) {
                    if (c->msg_got != ahdr + ref_len) return *why = "answer shorter than expected", -1;
                    complete(w, c, c->msg_got);
                    c->msg_got = 0;
                }
                break;
            }
            if (!opt_any &&
                (c->msg_got + len > opt_size || memcmp(pl, payload + c->msg_got, len)))
                return *why = "echo differs from what was sent", -1;
            c->msg_got += len;
            if (p[0] & 0x80) {
                if (!opt_any && c->msg_got != opt_size) return *why = "echo shorter than sent", -1;
                if (!c->outstanding) return *why = "reply without a request", -1;
                complete(w, c, c->msg_got);
                c->msg_got = 0;
            }
            break;
        case 8: return *why = "peer sent close", -1;
        case 9: w->pings++; break; /* left unanswered: runs are short */
        case 10: break;
        default: return *why = "bad opcode", -1;
        }
        pos += hl + len;
    }
    if (pos) memmove(c->in, c->in + pos, c->in_len - pos), c->in_len -= pos;
    return 0;
}

static void on_readable(worker_t *w, conn_t *c)
{
    const char *why;
    for (;;) {
        size_t room = c->in_cap - c->in_len;
        ssize_t r = io_read(c, c->in + c->in_len, room);
        if (r < 0) return kill_conn(w, c, "peer closed");
        if (r == 0) return;
        c->in_len += r;
        if (parse(w, c, &why) < 0) return kill_conn(w, c, why);
        if (opt_window && c->outstanding < opt_window) pump(w, c);
        if (c->dead) return;
        /* epoll is level-triggered: read again only if the buffer filled up
           or OpenSSL holds bytes already, saving a read that says EAGAIN */
        if ((size_t)r < room && !(c->ssl && SSL_has_pending(c->ssl))) return;
    }
}

static void *worker_main(void *arg)
{
    worker_t *w = arg;
    struct epoll_event ev[64];
    for (int i = 0; i < w->n; i++) pump(w, w->conns[i]);
    for (;;) {
        uint64_t now = now_ns();
        if (now >= t_end) break;
        int ms = (int)((t_end - now) / 1000000) + 1;
        int n = epoll_wait(w->ep, ev, 64, ms > 100 ? 100 : ms);
        for (int i = 0; i < n; i++) {
            conn_t *c = ev[i].data.ptr;
            if (!c->dead && (ev[i].events & (EPOLLIN | EPOLLERR | EPOLLHUP))) on_readable(w, c);
            if (!c->dead && (ev[i].events & EPOLLOUT)) flush(w, c);
        }
    }
    return NULL;
}

/* CPU ticks: of the listed pids (-p a,b,c) and of the whole machine (busy) */
static long long pid_ticks(void)
{
    long long sum = 0;
    char list[1024], *save, fn[64], buf[2048];
    if (!opt_pids) return 0;
    snprintf(list, sizeof list, "%s", opt_pids);
    for (char *p = strtok_r(list, ",", &save); p; p = strtok_r(NULL, ",", &save)) {
        snprintf(fn, sizeof fn, "/proc/%s/stat", p);
        FILE *f = fopen(fn, "r");
        if (!f) continue;
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        char *q = strrchr(buf, ')');
        unsigned long ut, st;
        if (q && sscanf(q + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) == 2)
            sum += ut + st;
    }
    return sum;
}

static long long box_busy_ticks(void)
{
    unsigned long long v[8] = {0};
    FILE *f = fopen("/proc/stat", "r");
    if (!f) return 0;
    int n = fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", v, v + 1, v + 2, v + 3,
                   v + 4, v + 5, v + 6, v + 7);
    fclose(f);
    return n == 8 ? (long long)(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]) : 0;
}

static double self_cpu_s(void)
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

static void sleep_until(uint64_t t)
{
    struct timespec ts = {.tv_sec = t / 1000000000ull, .tv_nsec = t % 1000000000ull};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {}
}

static int cmp_u32(const void *a, const void *b)
{
    uint32_t x = *(const uint32_t *)a, y = *(const uint32_t *)b;
    return x < y ? -1 : x > y;
}

static void usage(void)
{
    fprintf(stderr,
            "usage: wsload [-c conns] [-s bytes] [-W window] [-d secs] [-w warmup] [-t threads]\n"
            "              [-f payload-file] [-a] [-P subprotocol] [-H 'Name: value']...\n"
            "              [-p pid,pid] [-n label] [-v] URL\n"
            "       agent: [-f command-file] [-S setup-command-file] [-e answer-text] [-i pairing-id] [-V 0|1]\n"
            "              [-I hold-secs [-q]] qx://host:port/ or qxs://host:port/\n"
            "       wsload -h   (print the column header)\n"
            "URL: ws://host:port/path wss://... tcp://host:port tls://host:port qx://... qxs://...\n"
            "-W 1 closed loop (default), N pipelined, 0 one-way stream (peer must discard)\n"
            "-a  any data message is the reply (default: must echo the payload)\n"
            "qx/qxs: open a session (pairing id -i, default srv-test-1; -V protocol version),\n"
            "   then send the command (-f: family, command number and fields; default: the\n"
            "   information family's encoding query) with a new request id each time; every\n"
            "   answer must equal the first one (-e: which must be this text); -s is ignored.\n"
            "   -S: a command sent once per session before them, its answer not checked.\n"
            "   -I SECS: open the sessions, print 'ready N', hold them SECS, exit (-q: no probe)\n");
    exit(2);
}

static void print_header(void)
{
    printf("%-24s %5s %6s %3s %2s %10s %9s %9s %9s %5s %5s %6s %5s %4s\n", "target", "conns",
           "bytes", "W", "t", "msg/s", "MB/s", "p50_us", "p99_us", "cli%", "srv%", "us/msg", "oth%",
           "err");
}

int main(int argc, char **argv)
{
    int o;
    while ((o = getopt(argc, argv, "c:s:W:d:w:t:f:aP:H:p:n:hvi:e:V:I:qS:")) != -1) switch (o) {
        case 'c': opt_conns = atoi(optarg); break;
        case 's': opt_size = strtoul(optarg, NULL, 0); break;
        case 'W': opt_window = atoi(optarg); break;
        case 'd': opt_dur = atof(optarg); break;
        case 'w': opt_warm = atof(optarg); break;
        case 't': opt_threads = atoi(optarg); break;
        case 'f': opt_file = optarg; break;
        case 'a': opt_any = 1; break;
        case 'P': opt_proto = optarg; break;
        case 'H':
            strncat(opt_headers, optarg, sizeof opt_headers - strlen(opt_headers) - 3);
            strcat(opt_headers, "\r\n");
            break;
        case 'p': opt_pids = optarg; break;
        case 'n': opt_name = optarg; break;
        case 'v': opt_verbose = 1; break;
        case 'i': opt_pairing = optarg; break;
        case 'e': opt_expect = optarg; break;
        case 'V': opt_ver = atoi(optarg) ? 1 : 0; break;
        case 'I': opt_hold = atof(optarg); break;
        case 'q': opt_noprobe = 1; break;
        case 'S': opt_setup = optarg; break;
        case 'h': print_header(); return 0;
        default: usage();
        }
    if (optind != argc - 1) usage();
    parse_url(argv[optind]);
    if (opt_file) {
        FILE *f = fopen(opt_file, "rb");
        long n;
        if (!f || fseek(f, 0, SEEK_END) || (n = ftell(f)) <= 0) die("cannot read %s", opt_file);
        if (is_agent) { /* the command: family, command number, fields */
            cmd_len = n, cmd_body = malloc(n);
            rewind(f);
            if (fread(cmd_body, 1, n, f) != (size_t)n) die("cannot read %s", opt_file);
        } else
            opt_size = n;
        fclose(f);
    }
    if (is_agent) {
        static const unsigned char encoding_query[] = {0x00, 0x6f, 0x00, 0x00, 0x00, 0x05, 'U', 'T', 'F', '8', 0};
        if (!cmd_body) {
            cmd_body = (unsigned char *)encoding_query, cmd_len = sizeof encoding_query;
            if (!opt_expect) opt_expect = "{\"response\": true}";
        }
        opt_size = (opt_ver ? 2 : 0) + 2 + cmd_len; /* -s does not apply */
        ahdr = (opt_ver ? 2 : 0) + 2 + 4;
        if (opt_window == 0) die("agent mode needs a window of 1 or more");
        if (opt_noprobe && opt_hold < 0) die("-q (no probe) only with -I (hold)");
        if (!strcasestr(opt_headers, "Origin:"))
            strncat(opt_headers, "Origin: https://bench.example\r\n", sizeof opt_headers - strlen(opt_headers) - 1);
    }
    if (opt_conns < 1 || opt_size < 1 || opt_window < 0 || opt_threads < 1) usage();
    if (opt_threads > opt_conns) opt_threads = opt_conns;
    signal(SIGPIPE, SIG_IGN);
    srand(time(NULL) ^ getpid());
    build_frame();
    if (is_tls) {
        ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, NULL); /* throw-away certs */
        SSL_CTX_set_read_ahead(ctx, 1); /* fewer read calls for many records */
        SSL_CTX_set_default_read_buffer_len(ctx, 1 << 17);
    }

    worker_t *ws = calloc(opt_threads, sizeof *ws);
    for (int i = 0; i < opt_threads; i++) {
        ws[i].ep = epoll_create1(0);
        ws[i].conns = calloc(opt_conns, sizeof(conn_t *));
    }
    uint64_t o0 = now_ns();
    for (int i = 0; i < opt_conns; i++) {
        worker_t *w = &ws[i % opt_threads];
        conn_t *c = w->conns[w->n++] = open_conn();
        struct epoll_event ev = {.events = EPOLLIN, .data.ptr = c};
        epoll_ctl(w->ep, EPOLL_CTL_ADD, c->fd, &ev);
    }
    double open_ms = (now_ns() - o0) / 1e6;
    if (opt_verbose || opt_hold >= 0)
        fprintf(stderr, "# %d connections%s opened in %.1f ms (%.2f ms each, one after another)\n",
                opt_conns, is_agent ? " with admitted sessions" : "", open_ms, open_ms / opt_conns);
    if (opt_hold >= 0) { /* idle: no load, just keep the sessions open */
        printf("ready %d\n", opt_conns);
        fflush(stdout);
        sleep_until(now_ns() + (uint64_t)(opt_hold * 1e9));
        return 0;
    }

    uint64_t t0 = now_ns();
    t_start = t0 + (uint64_t)(opt_warm * 1e9);
    t_end = t_start + (uint64_t)(opt_dur * 1e9);
    for (int i = 0; i < opt_threads; i++) pthread_create(&ws[i].th, NULL, worker_main, &ws[i]);
    sleep_until(t_start);
    double cli0 = self_cpu_s();
    long long srv0 = pid_ticks(), box0 = box_busy_ticks();
    sleep_until(t_end);
    double cli1 = self_cpu_s();
    long long srv1 = pid_ticks(), box1 = box_busy_ticks();

    uint64_t msgs = 0, bytes = 0, errors = 0, pings = 0;
    size_t nlat = 0;
    for (int i = 0; i < opt_threads; i++) {
        pthread_join(ws[i].th, NULL);
        msgs += ws[i].msgs, bytes += ws[i].bytes, errors += ws[i].errors, pings += ws[i].pings, nlat += ws[i].nlat;
    }
    uint32_t *lat = malloc((nlat ? nlat : 1) * sizeof *lat);
    for (int i = 0, k = 0; i < opt_threads; i++) {
        memcpy(lat + k, ws[i].lat, ws[i].nlat * sizeof *lat);
        k += ws[i].nlat;
    }
    qsort(lat, nlat, sizeof *lat, cmp_u32);
    double p50 = nlat ? lat[(size_t)((nlat - 1) * 0.50)] / 1e3 : 0;
    double p99 = nlat ? lat[(size_t)((nlat - 1) * 0.99)] / 1e3 : 0;
    double tck = sysconf(_SC_CLK_TCK);
    double cli = 100 * (cli1 - cli0) / opt_dur, srvp = 100 * (srv1 - srv0) / tck / opt_dur;
    char srv[16] = "-", per[16] = "-", q50[16] = "-", q99[16] = "-";
    if (opt_pids) snprintf(srv, sizeof srv, "%.0f", srvp);
    if (opt_pids && msgs) snprintf(per, sizeof per, "%.1f", srvp * 1e4 * opt_dur / msgs);
    if (nlat) snprintf(q50, sizeof q50, "%.1f", p50), snprintf(q99, sizeof q99, "%.1f", p99);
    printf("%-24s %5d %6zu %3d %2d %10.0f %9.1f %9s %9s %5.0f %5s %6s %5.0f %4llu\n",
           opt_name ? opt_name : argv[optind], opt_conns, opt_size, opt_window, opt_threads,
           msgs / opt_dur, bytes / opt_dur / 1e6, q50, q99, cli, srv, per,
           100 * (box1 - box0) / tck / opt_dur - cli - (opt_pids ? srvp : 0),
           (unsigned long long)errors);
    fflush(stdout);
    if (pings) fprintf(stderr, "wsload: %llu pings from the peer left unanswered\n", (unsigned long long)pings);

    static const unsigned char close_frame[] = {0x88, 0x82, 0, 0, 0, 0, 0x03, 0xe8};
    for (int i = 0; i < opt_threads; i++)
        for (int j = 0; j < ws[i].n; j++) {
            conn_t *c = ws[i].conns[j];
            if (!c->dead && is_ws && c->queued == 0) io_write(c, close_frame, sizeof close_frame);
            if (c->ssl) SSL_free(c->ssl);
            close(c->fd);
        }
    return errors ? 1 : 0;
}
