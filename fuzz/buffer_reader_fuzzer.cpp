// Reads fields from arbitrary frames. The input drives itself: byte 0 picks
// the code page, then each field is preceded by one byte that picks its kind.
// Checks, besides memory safety: a failed read leaves the position, a read
// never passes the data length, a UTF-8 text that was read can be written
// back, and a raw buffer has the data length its prefix announced.
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>

#include "util/buffer.h"
#include "util/buffer_dump.h"
#include "util/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1u << 20) {
        return 0;
    }
    const int codePage = (data[0] & 1) != 0 ? util::kCodePageUtf8 : 0;
    wxMemoryBuffer frame;
    frame.AppendData(data + 1, size - 1);
    util::BufferReader reader(frame);

    for (;;) {
        unsigned char kind = 0;
        if (!reader.GetInteger(&kind)) {
            break;
        }
        const unsigned int before = reader.GetPosition();
        bool read = false;
        wxString text;
        wxMemoryBuffer raw;
        raw.AppendData("old", 3);
        std::size_t rawLength = 3;
        switch (kind % 11) {
            case 0: {
                unsigned char v = 0;
                read = reader.GetInteger(&v);
                break;
            }
            case 1: {
                short v = 0;
                read = reader.GetInteger(&v);
                break;
            }
            case 2: {
                unsigned short v = 0;
                read = reader.GetInteger(&v);
                break;
            }
            case 3: {
                int v = 0;
                read = reader.GetInteger(&v);
                break;
            }
            case 4: {
                unsigned int v = 0;
                read = reader.GetInteger(&v);
                break;
            }
            case 5: {
                bool v = false;
                read = reader.GetBool(&v);
                break;
            }
            case 6:
            case 7: {
                const bool large = kind % 11 == 7;
                const unsigned int prefix = large ? 4 : 2;
                read = large ? reader.GetLargeBuffer(&raw) : reader.GetBuffer(&raw);
                if (read) {
                    const unsigned int n = reader.GetPosition() - before - prefix;
                    rawLength = n == 0 ? 3 : n;
                    Check(util::wtcBufferToString(raw.GetData(), n).length() ==
                          (n == 0 ? 5u : 4u * n));
                }
                Check(raw.GetDataLen() == rawLength);
                break;
            }
            case 8:
                read = reader.GetString(&text, codePage);
                break;
            case 9:
                read = reader.GetStringEx(&text, codePage);
                break;
            default:
                read = reader.GetLargeString(&text, codePage);
                break;
        }
        Check(reader.GetPosition() <= frame.GetDataLen());
        if (!read) {
            Check(reader.GetPosition() == before);
            break;
        }
        Check(reader.GetPosition() > before);
        if (codePage == util::kCodePageUtf8 && !text.empty()) {
            std::string bytes;
            Check(util::TextToWire(text, codePage, &bytes));
        }
    }
    return 0;
}
