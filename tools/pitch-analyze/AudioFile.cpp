/*
 * Opens audio through libsndfile, either from a regular file on disk or from bytes held in memory,
 * and hands out its first channel block by block. Both factories end in opened(), which checks the
 * format and sizes the buffers, or records why the open failed. After that, readBlock() decodes
 * interleaved frames into one buffer and picks the first channel into another. A non-empty m_error
 * stops further reading, though the handle stays open until destruction or move assignment.
 */
#include "AudioFile.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Beyond anything a recording has; libsndfile takes larger counts at their word.
constexpr int maxChannels = 64;
constexpr int maxSampleRate = 1'000'000;

} // namespace

// Backs libsndfile's virtual I/O callbacks. It lives on the heap, so the pointer given to
// libsndfile stays valid when the AudioFile is moved.
struct AudioFile::Memory {
    QByteArray bytes;
    sf_count_t at = 0;

    static sf_count_t length(void* self) { return static_cast<Memory*>(self)->bytes.size(); }
    static sf_count_t tell(void* self) { return static_cast<Memory*>(self)->at; }
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        auto* m = static_cast<Memory*>(self);
        const sf_count_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
        const sf_count_t target = base + offset;
        // The end itself is a valid position; a rejected seek leaves the old one untouched.
        if (target < 0 || target > m->bytes.size())
            return -1;
        m->at = target;
        return m->at;
    }
    static sf_count_t read(void* into, sf_count_t count, void* self)
    {
        auto* m = static_cast<Memory*>(self);
        // Clamps to what is left: with 10 bytes, at 8 and count 4, this gives 2. At the end, or
        // for a negative count, it gives 0.
        const sf_count_t n = std::clamp<sf_count_t>(m->bytes.size() - m->at, 0, std::max<sf_count_t>(count, 0));
        std::memcpy(into, m->bytes.constData() + m->at, std::size_t(n));
        m->at += n;
        return n;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
};

AudioFile AudioFile::open(const QString& path)
{
    AudioFile audio;
    // Not blocking, so that a pipe does not wait for a writer; then only a
    // regular file goes on to libsndfile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        audio.m_error = QString::fromLocal8Bit(std::strerror(errno));
        return audio;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        audio.m_error = S_ISDIR(info.st_mode) ? u"is a folder"_s : u"not a regular file"_s;
        return audio;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SF_INFO format{};
    // SF_TRUE gives the descriptor to libsndfile, so sf_close() closes it too.
    audio.m_file = sf_open_fd(fd, SFM_READ, &format, SF_TRUE);
    audio.opened(format);
    return audio;
}

AudioFile AudioFile::fromBytes(QByteArray bytes)
{
    AudioFile audio;
    audio.m_memory = std::make_unique<Memory>();
    audio.m_memory->bytes = std::move(bytes);
    // The order is positional: length, seek, read, write, tell. Length and tell share a signature,
    // so swapping them would still compile.
    static SF_VIRTUAL_IO io{&Memory::length, &Memory::seek, &Memory::read, &Memory::write, &Memory::tell};
    SF_INFO format{};
    audio.m_file = sf_open_virtual(&io, SFM_READ, &format, audio.m_memory.get());
    audio.opened(format);
    return audio;
}

void AudioFile::opened(const SF_INFO& format)
{
    if (!m_file) {
        m_error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return;
    }
    m_sampleRate = format.samplerate;
    m_channels = format.channels;
    if (m_channels <= 0 || m_channels > maxChannels || m_sampleRate <= 0.0 || m_sampleRate > maxSampleRate) {
        m_error = u"bad channel count or sample rate"_s;
        return;
    }
    // Sized for whole frames across the channels, at most 8192 * 64 = 524288 floats.
    m_interleaved.resize(blockFrames * std::size_t(m_channels));
    m_block.reserve(blockFrames);
}

AudioFile::AudioFile(AudioFile&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr))
    , m_memory(std::move(other.m_memory))
    , m_error(std::move(other.m_error))
    , m_sampleRate(other.m_sampleRate)
    , m_channels(other.m_channels)
    , m_interleaved(std::move(other.m_interleaved))
    , m_block(std::move(other.m_block))
{
}

AudioFile& AudioFile::operator=(AudioFile&& other) noexcept
{
    if (this != &other) {
        // Close the old handle before replacing m_memory, which its callbacks may still use.
        if (m_file)
            sf_close(m_file);
        m_file = std::exchange(other.m_file, nullptr);
        m_memory = std::move(other.m_memory);
        m_error = std::move(other.m_error);
        m_sampleRate = other.m_sampleRate;
        m_channels = other.m_channels;
        m_interleaved = std::move(other.m_interleaved);
        m_block = std::move(other.m_block);
    }
    return *this;
}

AudioFile::~AudioFile()
{
    // The body runs before the members are destroyed, so m_memory still exists during the close.
    if (m_file)
        sf_close(m_file);
}

const std::vector<float>& AudioFile::readBlock()
{
    // The same vector is reused, so the next call overwrites the block a caller still refers to.
    m_block.clear();
    if (!m_file || !m_error.isEmpty())
        return m_block;
    const sf_count_t frames = sf_readf_float(m_file, m_interleaved.data(), sf_count_t(blockFrames));
    if (frames <= 0) {
        // Zero frames can mean the end or a failure; only the handle's error state tells them
        // apart.
        if (sf_error(m_file) != SF_ERR_NO_ERROR)
            m_error = QString::fromLocal8Bit(sf_strerror(m_file));
        return m_block;
    }
    for (sf_count_t i = 0; i < frames; ++i)
        m_block.push_back(m_interleaved[std::size_t(i) * std::size_t(m_channels)]);
    return m_block;
}
