#pragma once

#include <cstdint>
#include <istream>
#include <string>

// A control request stream, as the vehicle and soldier controllers record
// it: each request is one signed id byte and its arguments; a byte 255
// (id -1) is filler and skipped between requests.
namespace RequestStream {

const int32_t FILLER = -1;

// Replays the stream through decodeOne(in, id), which reads one request's
// arguments and applies it, until the end. While decoding, applying is on
// (off when only checking whether the stream would be taken) and recording
// off, so nothing decoded is recorded again; both flags are kept. The first
// refused request fails the stream and ends decoding there: false.
template <typename DecodeOne>
bool decode(std::istream& in, bool& applying, bool& recording, DecodeOne&& decodeOne, bool apply = true) {
    const bool savedApplying = applying;
    const bool savedRecording = recording;
    applying = apply;
    recording = false;
    bool accepted = true;
    for (;;) {
        const int first = in.get();
        if (first == std::char_traits<char>::eof())
            break;
        const int32_t id = static_cast<int8_t>(static_cast<uint8_t>(first));
        if (id == FILLER)
            continue;
        if (!decodeOne(in, id)) {
            // What follows a refused request is not trusted either.
            in.setstate(std::ios::failbit);
            accepted = false;
            break;
        }
    }
    applying = savedApplying;
    recording = savedRecording;
    return accepted;
}

}  // namespace RequestStream
