// The option parser: values as sentences, options that do nothing refused by name, the help.
#include "player/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gf1 {
namespace {

CommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "gf1play");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return parseCommandLine(int(argv.size()), argv.data());
}

// The first line of a usage error, without its "gf1play: " and the pointer to --help.
std::string usageMessage(const CommandLine& command) {
    EXPECT_EQ(command.action, CommandLine::Action::Usage);
    std::string line = command.text.substr(0, command.text.find('\n'));
    return line.rfind("gf1play: ", 0) == 0 ? line.substr(9) : line;
}

TEST(Options, SeveralFilesInOrder) {
    const std::string folder = testing::TempDir();
    CommandLine command = parse({"a.mod", "--render", folder, "b.dsm", "c"});
    ASSERT_EQ(command.action, CommandLine::Action::Run) << command.text;
    EXPECT_EQ(command.options.files, (std::vector<std::string>{"a.mod", "b.dsm", "c"}));
    EXPECT_EQ(command.options.render.outPath, folder);

    // One file name for several renders would keep only the last.
    EXPECT_EQ(usageMessage(parse({"a.mod", "b.mod", "--render", "/nonexistent/out.wav"})),
              "--render /nonexistent/out.wav takes one module; name a folder to render several");
    EXPECT_EQ(parse({"a.mod", "--render", "/nonexistent/out.wav"}).action,
              CommandLine::Action::Run);
    EXPECT_EQ(usageMessage(parse({"a.mod", "b.mod", "--render", "-"})),
              "--render - takes one module; name a folder to render several");
}

TEST(Options, ValuesAreCheckedWithSentences) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--rows", "--ticks", "0", "x.mod"}, "--ticks must be at least 1"},
        {{"--rows", "--ticks", "-3", "x.mod"}, "--ticks must be at least 1"},
        {{"--rows", "--ticks", "ten", "x.mod"}, "--ticks must be a whole number, not 'ten'"},
        {{"--rows", "--ticks", std::string(309, '9'), "x.mod"},
         "--ticks " + std::string(309, '9') + " is too large"},
        {{"--voices", "13", "x.mod"}, "--voices must be at least 14"},
        {{"--voices", "33", "x.mod"}, "--voices must be at most 32"},
        {{"--volume", "256", "x.mod"}, "--volume must be at most 255"},
        {{"--extra-voices", "32", "x.mod"}, "--extra-voices must be at most 31"},
        {{"--render", "o.wav", "--rate", "4000", "x.mod"}, "--rate must be at least 8000"},
        {{"--seconds", "0", "x.mod"}, "--seconds must be more than 0"},
        {{"--seconds", "1e9", "x.mod"}, "--seconds must be at most 86400 (a day)"},
        {{"--seconds", "nan", "x.mod"}, "--seconds must be a number, not 'nan'"},
        {{"--card-memory", "300", "x.mod"}, "--card-memory must be 256, 512, 768 or 1024 (KB)"},
        {{"--card-irq", "4", "x.mod"}, "--card-irq must be 2, 3, 5, 7, 11, 12 or 15"},
        {{"--card-dma", "2", "x.mod"}, "--card-dma must be 1, 3, 5, 6 or 7"},
        {{"--card-port", "245", "x.mod"},
         "--card-port must be 210, 220, 230, 240, 250 or 260 (hexadecimal, 0x optional)"},
        {{"--card-port", "0x", "x.mod"},
         "--card-port must be 210, 220, 230, 240, 250 or 260 (hexadecimal, 0x optional)"},
        {{"--volume", "3", "x.mod", "--volume=4"}, "--volume is given twice; give it once"},
        {{"--render", "a.wav", "--seconds", "1", "--render", "b.wav", "x.mod"},
         "--render is given twice; give it once"},
    };
    for (const Case& c : cases) {
        CommandLine command = parse(c.args);
        EXPECT_EQ(usageMessage(command), c.message) << c.args[0] << " " << c.args[1];
    }
}

TEST(Options, CardPortInBothHexadecimalForms) {
    struct Case {
        const char* text;
        int port;
    } cases[] = {{"240", 0x240}, {"0x240", 0x240}, {"0X260", 0x260}, {"210", 0x210}};
    for (const Case& c : cases) {
        CommandLine command = parse({"--card-port", c.text, "x.mod"});
        ASSERT_EQ(command.action, CommandLine::Action::Run) << c.text << ": " << command.text;
        EXPECT_EQ(command.options.card.basePort, c.port) << c.text;
    }
}

TEST(Options, OptionsThatDoNothingNameBothOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--rows", "--render", "o.wav", "x.mod"}, "--render does nothing with --rows"},
        {{"--info", "--rate", "22050", "x.mod"}, "--rate does nothing with --info"},
        {{"--info", "--seconds", "3", "x.mod"}, "--seconds does nothing with --info"},
        {{"--rows", "--card-port", "240", "x.mod"}, "--card-port does nothing with --rows"},
        {{"--info", "--volume", "9", "x.mod"}, "--volume does nothing with --info"},
        {{"--info", "--trace-ports", "t.txt", "x.mod"}, "--trace-ports does nothing with --info"},
        {{"--ticks", "5", "x.mod"}, "--ticks does nothing without --rows"},
        {{"--info", "--ticks", "5", "x.mod"}, "--ticks does nothing without --rows"},
        {{"--render", "o.wav", "--ticks", "5", "x.mod"}, "--ticks does nothing without --rows"},
        {{"--rate", "22050", "x.mod"}, "--rate does nothing without --render"},
        {{"--flac", "x.mod"}, "--flac does nothing without --render"},
        {{"--render", "o.wav", "--flac", "x.mod"},
         "--flac does nothing with --render o.wav (its ending chooses the format)"},
        {{"--render", "-", "--flac", "x.mod"},
         "--flac does nothing with --render - (standard output takes a WAV)"},
        {{"--no-card", "--card-memory", "512", "x.mod"},
         "--card-memory does nothing with --no-card"},
        {{"--no-card", "--card-irq", "5", "--render", "o.wav", "x.mod"},
         "--card-irq does nothing with --no-card"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usageMessage(parse(c.args)), c.message) << c.message;

    // Each of these means something where it stands.
    const std::vector<std::vector<std::string>> meaningful = {
        {"--info", "--rows", "x.mod"},
        {"--rows", "--ticks", "100", "x.mod"},
        {"--seconds", "5", "--volume", "200", "--loop", "x.mod"},
        {"--render", "o.wav", "--loop", "--seconds", "60", "x.mod"},
        {"--render", "o.wav", "--volume", "100", "--seconds", "1", "x.mod"},
        {"--render", "o.wav", "--rate", "22050", "--seconds", "2", "--voices", "20", "x.mod"},
        {"--render", testing::TempDir(), "--flac", "a.mod", "b.mod"},
        {"--no-card", "x.mod"},
        {"--trace-ports", "t.txt", "--card-port", "0x240", "x.mod"},
    };
    for (const std::vector<std::string>& args : meaningful) {
        CommandLine command = parse(args);
        EXPECT_EQ(command.action, CommandLine::Action::Run) << args[0] << ": " << command.text;
    }
}

TEST(Options, NoFileAndUnknownOptionsAreUsageErrors) {
    EXPECT_EQ(usageMessage(parse({"--info"})), "no module named");
    CommandLine unknown = parse({"--no-such-option", "x.mod"});
    EXPECT_EQ(unknown.action, CommandLine::Action::Usage);
    EXPECT_NE(unknown.text.find("--no-such-option"), std::string::npos);
    EXPECT_NE(unknown.text.find("Run 'gf1play --help'"), std::string::npos);

    CommandLine bare = parseCommandLine(1, std::vector<const char*>{"gf1play"}.data());
    EXPECT_EQ(bare.action, CommandLine::Action::Help);
    EXPECT_EQ(bare.status, EXIT_USAGE);
}

TEST(Options, HelpListsKeysEnvironmentAndExitCodesWithoutTypeTags) {
    CommandLine help = parse({"--help"});
    ASSERT_EQ(help.action, CommandLine::Action::Help);
    EXPECT_EQ(help.status, 0);
    const std::string& text = help.text;
    for (const char* wanted : {"Esc, q", "+ / -", "Left / Right", "[ / ]", "Space", "n / p", "h, ?",
                               "ULTRASND", "130, 143", "--volume N", "--loop", "--flac",
                               "--render OUT.wav|OUT.flac|DIR|-", "--seconds N", "--voices N",
                               "--trace-ports FILE", "--card-port PORT", "--card-memory KB"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    for (const char* tag : {"INT:", "TEXT", "FLOAT", ":{", "NUMBER", "[INT]"})
        EXPECT_EQ(text.find(tag), std::string::npos) << tag;
    // Every line fits a terminal of 80 columns.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(help.text, helpText());
}

} // namespace
} // namespace gf1
