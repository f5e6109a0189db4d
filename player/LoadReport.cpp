// The causes of a failed load, from the file system's facts first and the loader's note second.
#include "player/LoadReport.h"

#include "player/ErrorReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace gf1 {

namespace {

std::string systemCause(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case EISDIR: return "a directory, not a module file";
    default: break;
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
    return text;
}

std::string partName(const LoadFailure& failure) {
    std::string index = std::to_string(failure.index);
    switch (failure.part) {
    case LoadPart::Header: return "the header";
    case LoadPart::SampleHeaders: return "the header of sample " + index;
    case LoadPart::Instruments: return "instrument " + index;
    case LoadPart::Orders: return "the order list";
    case LoadPart::Patterns: return "pattern " + index;
    case LoadPart::SampleData: return "the data of sample " + index;
    case LoadPart::None: break;
    }
    return "the file";
}

} // namespace

FileFacts factsAbout(const std::string& path) {
    FileFacts facts;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        facts.statError = errno;
        return facts;
    }
    facts.directory = S_ISDIR(info.st_mode);
    facts.bytes = int64_t(info.st_size);
    return facts;
}

std::string loadCause(const FileFacts& facts, const SongFormat* format, SoundError code,
                      const LoadFailure& failure) {
    if (facts.statError != 0) return systemCause(facts.statError);
    if (facts.directory) return systemCause(EISDIR);
    if (failure.systemError != 0) return systemCause(failure.systemError);
    if (facts.bytes == 0) return "an empty file";
    if (format == nullptr) {
        std::string missing;
        for (const SongFormat& known : songFormats())
            missing += (missing.empty() ? "" : ", ") + std::string(known.missing);
        return "not a module of a known format (" + missing + ")";
    }
    if (failure.refusal != nullptr) {
        const std::string name(familyName(*format));
        const bool vowel = std::string_view("AEIOU").find(name[0]) != std::string_view::npos;
        return std::string(vowel ? "not an " : "not a ") + name + " file: " + failure.refusal;
    }
    if (failure.part != LoadPart::None) {
        std::string where = failure.endByte >= 0
                                ? "cut short at byte " + std::to_string(failure.endByte)
                                : std::string("cut short");
        return where + ", in " + partName(failure);
    }
    if (code == SND_ERR_NO_MEMORY) return "not enough memory to load it";
    return errorMessage(code);
}

SoundError shownCode(const FileFacts& facts, SoundError code) {
    if (code == SND_ERR_FILE_NOT_FOUND && facts.statError != ENOENT && facts.statError != ENOTDIR)
        return SND_ERR_READ;
    if (facts.directory) return SND_ERR_READ;
    return code;
}

LoadedSong readSong(const std::string& file) {
    LoadedSong loaded;
    FileFacts facts = factsAbout(file);
    loaded.format = facts.statError == 0 && !facts.directory ? formatOf(file) : formatForName(file);
    if (loaded.format == nullptr) {
        // A file that exists but could not be read for its content says so.
        LoadFailure unread;
        if (facts.statError == 0 && !facts.directory) {
            if (std::FILE* probe = std::fopen(file.c_str(), "rb"))
                std::fclose(probe);
            else
                unread.systemError = errno;
        }
        loaded.cause = loadCause(facts, nullptr, SND_ERR_UNKNOWN_FORMAT, unread);
        return loaded;
    }
    std::unique_ptr<Song> song = createSong(file, *loaded.format);
    if (!song) {
        // As for a file of no format, no table message.
        loaded.cause = "not enough memory for the song";
        loaded.format = nullptr;
        return loaded;
    }
    if (SoundError result = song->load(); result != SND_OK) {
        loaded.shownError = shownCode(facts, result);
        loaded.cause = loadCause(facts, loaded.format, result, song->loadFailure());
        return loaded;
    }
    loaded.song = std::move(song);
    return loaded;
}

LoadedSong loadSong(const std::string& file) {
    LoadedSong loaded = readSong(file);
    if (loaded.song) return loaded;
    if (loaded.shownError != SND_OK) printError(loaded.shownError);
    printCause(file, loaded.cause);
    return loaded;
}

} // namespace gf1
