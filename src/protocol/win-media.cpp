// The media family (8) of the Windows program: PLAY SOUND through the
// system's sound-playing service. A file is played from memory, so that an
// asynchronous sound keeps its data after the command has answered.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>
// The sound-playing service, after windows.h.
#include <mmsystem.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "logging/relay.h"
#include "protocol/answer_block.h"
#include "protocol/media-private.h"
#include "protocol/media.h"
#include "wtc/worker.h"

namespace {

constexpr UINT kFromMemory = 0x0004;  // SND_MEMORY
constexpr UINT kNoStop = 0x0010;      // SND_NOSTOP
const wchar_t kDisplayPrefix[] = L"@[DISPLAY]:";

// A block of bytes that grows and is never shrunk.
struct Block {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
};

// The one sound memory of the process: every session plays its files from
// it, one at a time under the lock.
struct SoundMemory {
    std::mutex mutex;
    Block block;
};

SoundMemory& Memory() {
    static SoundMemory memory;
    return memory;
}

// The whole file into the block, grown when the file is larger; false
// when it cannot be read. An empty file is no sound: played from memory,
// its null block would read as "stop playing" and answer true.
bool ReadWhole(HANDLE file, Block& block) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
        size.QuadPart > static_cast<LONGLONG>(MAXDWORD)) {
        return false;
    }
    const auto length = static_cast<size_t>(size.QuadPart);
    if (length > block.capacity) {
        std::unique_ptr<char[]> grown(new (std::nothrow) char[length]);
        if (!grown) {
            return false;
        }
        block.bytes = std::move(grown);
        block.capacity = length;
    }
    DWORD done = 0;
    return ReadFile(file, block.bytes.get(), static_cast<DWORD>(length), &done, nullptr) &&
           done == length;
}

void StopPlaying() {
    sndPlaySoundW(nullptr, 0);
}

// Plays an open file from the sound memory.
bool PlayFile(HANDLE file, UINT flags) {
    SoundMemory& memory = Memory();
    std::lock_guard lock(memory.mutex);
    if ((flags & kNoStop) == 0) {
        StopPlaying();
        return ReadWhole(file, memory.block) &&
               sndPlaySoundW(reinterpret_cast<LPCWSTR>(memory.block.bytes.get()),
                             flags | kFromMemory);
    }
    // A sound that may still be playing from the memory is not stopped, so
    // its bytes must not change under it: the new sound gets a block of its
    // own, which becomes the memory once the service has accepted it (it
    // refuses while another sound plays, so the old block is free by then).
    Block fresh;
    if (!ReadWhole(file, fresh) ||
        !sndPlaySoundW(reinterpret_cast<LPCWSTR>(fresh.bytes.get()), flags | kFromMemory)) {
        return false;
    }
    memory.block = std::move(fresh);
    return true;
}

bool Play(std::wstring name, UINT flags) {
    if (name.starts_with(kDisplayPrefix)) {
        name.erase(0, std::size(kDisplayPrefix) - 1);
    }
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const bool played = PlayFile(file, flags);
        CloseHandle(file);
        return played;
    }
    if ((flags & kNoStop) == 0) {
        StopPlaying();
    }
    // A name is never memory: the service would read the name's characters
    // as a sound's bytes.
    return sndPlaySoundW(name.c_str(), flags & ~kFromMemory);
}

}  // namespace

std::size_t _mediaSoundMemoryCapacity() {
    SoundMemory& memory = Memory();
    std::lock_guard lock(memory.mutex);
    return memory.block.capacity;
}

const char* wtcMediaHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command) || command != 1) {
        return nullptr;
    }
    const void* connection = nullptr;
    worker->WithSession([&](http::Connection& c, wtc::Session&) { connection = &c; });
    QX_LOG_MESSAGE(wxString::FromUTF8("«b2 MEDIA - PLAY SOUND» «5 [wrk:%p - id:%hu - con:%p]»"),
                   static_cast<void*>(worker), worker->GetId(), connection);
    wxString name;
    std::uint32_t flags = 0;
    const bool complete =
        reader.GetString(&name, worker->GetCodePage()) && reader.GetInteger(&flags);
    QX_LOG_MESSAGE(wxString::FromUTF8("parametri - strSoundName: «4 '%s'», dwFlags: «9 %u»"), name,
                   flags);
    const bool played = complete && Play(name.ToStdWstring(), flags);
    return answer_block::Text(
        played ? "{\"response\": true, \"status\": 1}" : "{\"response\": false, \"status\": 0}",
        length);
}
