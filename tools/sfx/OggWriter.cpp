// Ogg Vorbis encoding with libvorbisenc, variable bit rate.
#include "tools/sfx/OggWriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <filesystem>

namespace sfx {
namespace {

// Encodes mono floats into Vorbis packets, packs those into Ogg pages and writes the pages to a
// temporary file that is renamed to the target at the end. The inner loops drain blocks, packets
// and pages before more samples go in. The flag `ok` carries a failed page write out of the nested
// loops, so the codec state is still released; a page counts as written only when its header and
// body both went out in full.
bool writePage(std::FILE* file, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, file) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool OggWriter::write(const std::vector<float>& samples, int sampleRate, const std::string& path,
                      std::string& error) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        error = "cannot create " + temp;
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, sampleRate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        std::fclose(file);
        error = "the encoder refused mono at this rate";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "droppiece sfx");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    bool ok = true;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // The three header packets must come first and in this order. They are flushed, not paged out,
    // so that the audio begins on a fresh page, as Ogg Vorbis requires.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = writePage(file, page);

    size_t offset = 0;
    bool finished = false;
    while (ok && !finished) {
        // With 10000 samples the chunks are 4096, 4096, 1808 and then 0, which tells the encoder
        // that the input has ended. Empty input goes straight to that step.
        const size_t chunk = std::min<size_t>(4096, samples.size() - offset);
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (size_t i = 0; i < chunk; ++i) buffer[0][i] = samples[offset + i];
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            offset += chunk;
        }
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ok && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = writePage(file, page);
                    if (ogg_page_eos(&page)) finished = true;
                }
            }
        }
        if (chunk == 0) finished = true;
    }
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = writePage(file, page);

    // Torn down in reverse order of set-up, since the block refers to the dsp state and that to
    // `info`.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // fclose stands first so that it runs even after a failed write; buffered data may also fail
    // to reach the disk only here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        error = "cannot write " + temp;
        std::filesystem::remove(temp);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot move " + temp + " into place: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace sfx
