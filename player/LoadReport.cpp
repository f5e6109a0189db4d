// The causes of a failed load, from the file system's facts first and the loader's note second.
#include "player/LoadReport.h"

#include "player/ErrorReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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
    if (failure.instrument > 0) index += " of instrument " + std::to_string(failure.instrument);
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

// "a MOD", "an S3M", "an XM": the article as the name is said, letter by letter (MOD as a word).
std::string withArticle(std::string_view name) {
    const bool vowelSound =
        !name.empty() && std::string_view("AEFHILNORSX").find(name[0]) != std::string_view::npos;
    return (vowelSound ? "an " : "a ") + std::string(name);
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
    facts.regular = S_ISREG(info.st_mode);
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
    if (failure.refusal != nullptr)
        return "not " + withArticle(familyName(*format)) + " file: " + failure.refusal;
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

namespace {

// The result and its cause once the bytes are read: the load, or why there is no song.
LoadedSong describe(const FileFacts& facts, SongLoad load) {
    LoadedSong loaded;
    loaded.format = load.format;
    if (load.unplayed != nullptr) {
        // The table's message where the name's ending chose a format, as for any refusal.
        if (load.format != nullptr) loaded.shownError = SND_ERR_UNKNOWN_FORMAT;
        loaded.cause = std::string(load.unplayed) + ", a format gf1play does not play";
        loaded.format = nullptr;
        return loaded;
    }
    if (load.format == nullptr) {
        // No table message for a file of no known format, as for a name of no format.
        loaded.cause = loadCause(facts, nullptr, SND_ERR_UNKNOWN_FORMAT, LoadFailure{});
        return loaded;
    }
    if (!load.song) {
        // As for a file of no format, no table message.
        loaded.cause = "not enough memory for the song";
        loaded.format = nullptr;
        return loaded;
    }
    if (load.result != SND_OK) {
        loaded.shownError = shownCode(facts, load.result);
        loaded.cause = loadCause(facts, load.format, load.result, load.song->loadFailure());
        return loaded;
    }
    loaded.song = std::move(load.song);
    return loaded;
}

// readSong of a file; where `onceRead` is given and the file is no regular one (a pipe, a
// FIFO), its bytes are kept there too.
LoadedSong readFile(const std::string& file, std::optional<std::vector<uint8_t>>* onceRead) {
    FileFacts facts = factsAbout(file);
    LoadFailure unread;
    ModuleBytes bytes;
    // Read once: a pipe or a FIFO gives its bytes only to the first reader.
    if (facts.statError == 0 && !facts.directory) {
        bytes = readModuleFile(file.c_str());
        unread.systemError = bytes.systemError;
    }
    if (facts.statError != 0 || facts.directory || bytes.systemError != 0 || bytes.tooLarge ||
        bytes.noMemory) {
        // The name's row still decides whether the table's message is shown, as for a loader
        // that could not open its file.
        LoadedSong loaded;
        SoundError code = facts.statError != 0 ? SND_ERR_FILE_NOT_FOUND : SND_ERR_READ;
        if (bytes.tooLarge) code = SND_ERR_UNKNOWN_FORMAT;
        if (bytes.noMemory) code = SND_ERR_NO_MEMORY;
        const SongFormat* byName = formatForName(file);
        if (byName != nullptr) loaded.shownError = shownCode(facts, code);
        loaded.cause = bytes.tooLarge ? "larger than 256 MB, more than a module file holds"
                                      : loadCause(facts, byName, code, unread);
        return loaded;
    }
    facts.bytes = int64_t(bytes.size); // what was read, which a FIFO's size does not tell
    if (onceRead != nullptr && !facts.regular)
        onceRead->emplace(bytes.data.get(), bytes.data.get() + bytes.size);
    return describe(facts, loadSong(file, std::move(bytes)));
}

// The failure of a load on the two outputs.
LoadedSong printed(const std::string& file, LoadedSong loaded) {
    if (loaded.song) return loaded;
    if (loaded.shownError != SND_OK) printError(loaded.shownError);
    printCause(file, loaded.cause);
    return loaded;
}

} // namespace

LoadedSong readSong(const std::string& file) {
    return readFile(file, nullptr);
}

LoadedSong readSong(const std::string& fileName, const uint8_t* bytes, size_t size) {
    const FileFacts facts{.bytes = int64_t(size)};
    return describe(facts, loadSongFromBytes(fileName, bytes, size));
}

LoadedSong loadSong(const std::string& file) {
    return printed(file, readSong(file));
}

LoadedSong FileLoader::load(const std::string& file) {
    if (auto kept = onceRead_.find(file); kept != onceRead_.end())
        return printed(file, readSong(file, kept->second.data(), kept->second.size()));
    std::optional<std::vector<uint8_t>> onceRead;
    LoadedSong loaded = readFile(file, &onceRead);
    if (onceRead) onceRead_.emplace(file, std::move(*onceRead));
    return printed(file, std::move(loaded));
}

} // namespace gf1
