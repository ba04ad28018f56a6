// The pcapng writer: its blocks byte by byte as the format defines them (read back by a reader of
// this test's own, and once by tshark), whole on the disk after every call, and the files it
// refuses or fails on, each saying why and leaving nothing half written.
#include "capture/pcapng.h"

#include "scratch_dir.h"
#include "tshark.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Capture::Direction;
using Capture::Outcome;
using Capture::Pcapng_file;
namespace Link_error = Capture::Link_error;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Reads the file through a stream of its own, so a test sees what has reached the file and not
// what a writer still holds. A file that does not open gives an empty vector, in which blocks_of()
// finds no blocks.
Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Byte i is i * 7 + seed modulo 256, for example 259 -> 3 for i = 37 with seed 0. Neighbouring
// bytes differ, and different seeds tell the packets apart, so shifted or swapped data shows up in
// a comparison.
Bytes pattern(std::size_t n, int seed = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 7 + std::size_t(seed));
    return b;
}

// A pcapng file read as the format defines it, in this machine's byte order. Every check of the
// layout is a test failure.
struct Block {
    std::uint32_t type = 0;
    Bytes body; // between the leading total length and the trailing one
};

// Copies the bytes out, since a field in a byte vector need not be aligned for a direct read. The
// caller makes sure that the whole field lies inside the vector.
std::uint16_t u16(const Bytes& b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
std::uint32_t u32(const Bytes& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Walks the file from one total length to the next. That length covers the whole block, including
// 12 bytes around the body: type, leading length and trailing length. A body of 20 bytes makes a
// block of 32.
std::vector<Block> blocks_of(const Bytes& file) {
    std::vector<Block> blocks;
    std::size_t at = 0;
    while (at < file.size()) {
        EXPECT_LE(at + 12, file.size()) << "a block cut short at " << at;
        // EXPECT only records the failure and goes on, so the loop has to stop by itself before it
        // reads past the end.
        if (at + 12 > file.size()) break;
        const std::uint32_t total = u32(file, at + 4);
        EXPECT_EQ(total % 4, 0u) << "block at " << at;
        EXPECT_LE(at + total, file.size()) << "block at " << at;
        // Anything below 12 cannot hold the three fixed fields, and a total of 0 would keep the
        // loop at the same place for ever.
        if (total < 12 || at + total > file.size()) break;
        EXPECT_EQ(u32(file, at + total - 4), total) << "the trailing length of the block at " << at;
        blocks.push_back(
            {u32(file, at), Bytes(file.begin() + long(at + 8), file.begin() + long(at + total - 4))});
        at += total;
    }
    return blocks;
}

// Options from `at` in a block's body to its end: code -> value. The list ends with opt_endofopt.
std::multimap<std::uint16_t, Bytes> options_of(const Bytes& body, std::size_t at) {
    // A multimap keeps an option that was written twice, so a caller can count its occurrences or
    // compare the full list.
    std::multimap<std::uint16_t, Bytes> options;
    bool ended = false;
    while (at + 4 <= body.size()) {
        const std::uint16_t code = u16(body, at), length = u16(body, at + 2);
        if (code == 0) {
            EXPECT_EQ(length, 0);
            EXPECT_EQ(at + 4, body.size()) << "opt_endofopt is the last option";
            ended = true;
            break;
        }
        EXPECT_LE(at + 4 + length, body.size());
        options.emplace(code, Bytes(body.begin() + long(at + 4), body.begin() + long(at + 4 + length)));
        // Values are filled up to a multiple of four, and the length field does not count the
        // filling. A length of 6 rounds up to 8, so two zero bytes follow, and the next option
        // starts 4 + 8 = 12 bytes on.
        for (std::size_t p = at + 4 + length; p < at + 4 + ((length + 3u) & ~3u); ++p)
            EXPECT_EQ(body[p], 0) << "padding of option " << code;
        at += 4 + ((length + 3u) & ~3u);
    }
    // This also fails for a body with no options at all, so the blocks read here must each carry a
    // list, even one that holds just the end mark.
    EXPECT_TRUE(ended) << "no opt_endofopt";
    return options;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// An Enhanced Packet Block taken apart. `captured` counts the bytes stored in the file and
// `original` the length the frame had on the link, which is larger when the data was cut.
struct Packet {
    std::uint32_t interface = 0;
    std::uint64_t timestamp = 0;
    std::uint32_t captured = 0, original = 0;
    Bytes data;
    std::uint32_t flags = 0;
};

Packet packet_of(const Block& b) {
    EXPECT_EQ(b.type, 6u) << "an Enhanced Packet Block";
    Packet p;
    p.interface = u32(b.body, 0);
    // The high half comes first. Tick 5'000'000'123 is stored as 1 and 705'032'827, since 2^32 is
    // 4'294'967'296.
    p.timestamp = std::uint64_t(u32(b.body, 4)) << 32 | u32(b.body, 8);
    p.captured = u32(b.body, 12);
    p.original = u32(b.body, 16);
    p.data.assign(b.body.begin() + 20, b.body.begin() + 20 + p.captured);
    // The data starts after five 32-bit fields, and the options after its padding: 21 captured
    // bytes occupy 24, so the options begin at 20 + 24 = 44.
    const std::size_t options = 20 + ((p.captured + 3u) & ~3u);
    for (std::size_t i = 20 + p.captured; i < options; ++i) EXPECT_EQ(b.body[i], 0) << "packet padding";
    const auto opts = options_of(b.body, options);
    // Option codes belong to their block type: 2 is the flags word here but the interface name in
    // an interface block. Without the option, `flags` stays 0.
    EXPECT_EQ(opts.count(2), 1u) << "one epb_flags";
    if (opts.count(2)) {
        const Bytes& f = opts.find(2)->second;
        EXPECT_EQ(f.size(), 4u);
        if (f.size() == 4) p.flags = u32(f, 0);
    }
    return p;
}

// One call of write_packet() and what must be read back from it. `length` is separate from
// bytes.size() because the caller may hand over just the beginning of a longer frame.
struct Sent {
    Direction direction;
    std::uint32_t errors;
    std::uint64_t tick;
    Bytes bytes;
    std::size_t length;
};
} // namespace

//-----------------------------------------------------------------------------
// The blocks
//-----------------------------------------------------------------------------

TEST(Pcapng, HeaderBlocksDescribeOneEthernetInterfaceWithItsCheckSequenceInMicroseconds) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("port-7.pcapng");
    Pcapng_file file;
    ASSERT_TRUE(file.open(path.c_str(), "port 7", "computer 3, port 7"));
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.packets(), 0u);

    const std::vector<Block> blocks = blocks_of(file_bytes(path)); // on the disk already
    // ASSERT rather than EXPECT, because the code below indexes both blocks.
    ASSERT_EQ(blocks.size(), 2u);
    const Block& shb = blocks[0];
    EXPECT_EQ(shb.type, 0x0A0D0D0Au);
    EXPECT_EQ(u32(shb.body, 0), 0x1A2B3C4Du) << "byte-order magic";
    EXPECT_EQ(u16(shb.body, 4), 1) << "major version";
    EXPECT_EQ(u16(shb.body, 6), 0) << "minor version";
    // The section length is one signed 64-bit field, read here as two halves. All ones is -1, the
    // format's value for an unspecified length.
    EXPECT_EQ(u32(shb.body, 8), 0xFFFFFFFFu) << "section length not given";
    EXPECT_EQ(u32(shb.body, 12), 0xFFFFFFFFu);
    // The result is not needed: the call itself checks that the option list is well formed, padded
    // with zeros and closed.
    options_of(shb.body, 16);

    const Block& idb = blocks[1];
    EXPECT_EQ(idb.type, 1u);
    EXPECT_EQ(u16(idb.body, 0), 1) << "link type Ethernet";
    EXPECT_EQ(u32(idb.body, 4), 1518u) << "snapshot length";
    const auto options = options_of(idb.body, 8);
    // The whole list is compared, so an extra, missing or repeated option fails as well as a wrong
    // value.
    const std::multimap<std::uint16_t, Bytes> expected = {
        {2, text("port 7")}, {3, text("computer 3, port 7")}, {9, Bytes{6}}, {13, Bytes{4}}};
    EXPECT_EQ(options, expected) << "if_name, if_description, if_tsresol (10^-6 s), if_fcslen (4 bytes)";
}

TEST(Pcapng, EveryPacketIsOnTheDiskWholeAsSoonAsItIsWritten) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("packets.pcapng");
    Pcapng_file file;
    ASSERT_TRUE(file.open(path.c_str(), "port 2", "switch 1, port 2"));
    const Bytes frame = pattern(22);
    // The sizes cover the padding cases: 22 bytes need two bytes of filling, 21 and 1 need three,
    // and an empty packet needs none. The last two rows reach the 1518-byte limit, one by its
    // stated length and one by its data.
    const std::vector<Sent> sent = {
        {Direction::outbound, Link_error::none, 0, frame, frame.size()},
        {Direction::inbound, Link_error::none, 220, pattern(18, 1), 18},
        {Direction::inbound, Link_error::crc, 221, pattern(21, 2), 21}, // padded to 24
        {Direction::inbound, Link_error::too_short, 300, pattern(1, 3), 1},
        {Direction::inbound, Link_error::symbol, 301, {}, 0},
        {Direction::inbound, Link_error::too_long, 5'000'000'123, pattern(1518, 4), 100'000}, // past 2^32 µs
        {Direction::outbound, Link_error::none, 5'000'000'124, pattern(1600, 5), 1600},       // cut to 1518
    };
    // Taken after open(), so the headers are not counted in the first difference.
    std::uintmax_t size = std::filesystem::file_size(path);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Sent& s = sent[i];
        ASSERT_TRUE(file.write_packet(s.direction, s.errors, s.tick, s.bytes, s.length));
        EXPECT_EQ(file.packets(), i + 1);
        const std::uintmax_t now = std::filesystem::file_size(path);
        const std::size_t kept = std::min<std::size_t>(s.bytes.size(), 1518);
        // 28 bytes stand before the data: type, length and five 32-bit fields. After the padded
        // data come 8 for the flags option, 4 for the end mark and 4 for the trailing length. The
        // packet of 21 bytes gives 28 + 24 + 16 = 68.
        EXPECT_EQ(now - size, 28 + ((kept + 3) & ~std::size_t(3)) + 8 + 4 + 4)
            << "packet " << i << ": the whole block, and nothing more, on the disk";
        size = now;
    }

    const std::vector<Block> blocks = blocks_of(file_bytes(path));
    ASSERT_EQ(blocks.size(), 2 + sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        const Sent& s = sent[i];
        // The section header and the interface block come first, so packet i is block 2 + i.
        const Packet p = packet_of(blocks[2 + i]);
        const Bytes kept(s.bytes.begin(),
                         s.bytes.begin() + long(std::min<std::size_t>(s.bytes.size(), 1518)));
        EXPECT_EQ(p.interface, 0u);
        EXPECT_EQ(p.timestamp, s.tick);
        EXPECT_EQ(p.data, kept);
        EXPECT_EQ(p.captured, kept.size());
        // The length is stored as it was passed: the sixth packet keeps 1518 bytes but reports
        // 100'000.
        EXPECT_EQ(p.original, s.length);
        // Direction and errors share one 32-bit word without overlapping, so a plain OR gives the
        // expected value.
        EXPECT_EQ(p.flags, std::uint32_t(s.direction) | s.errors);
    }
}

TEST(Pcapng, TsharkReadsTheDirectionAndTheLinkLayerErrorBitsByTheirNames) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("errors.pcapng");
    Pcapng_file file;
    ASSERT_TRUE(file.open(path.c_str(), "port 4", "computer 3, port 4"));
    struct Case {
        Direction direction;
        std::uint32_t errors;
        std::vector<std::string> fields; // direction, CRC, too long, too short, symbol
    };
    const std::vector<Case> cases = {
        {Direction::outbound, Link_error::none, {"0x00000002", "0", "0", "0", "0"}},
        {Direction::inbound, Link_error::none, {"0x00000001", "0", "0", "0", "0"}},
        {Direction::inbound, Link_error::crc, {"0x00000001", "1", "0", "0", "0"}},
        {Direction::inbound, Link_error::too_long, {"0x00000001", "0", "1", "0", "0"}},
        {Direction::inbound, Link_error::too_short, {"0x00000001", "0", "0", "1", "0"}},
        {Direction::inbound, Link_error::symbol, {"0x00000001", "0", "0", "0", "1"}},
    };
    // Each packet's index is its tick, which gives every row a time of its own to check.
    for (std::size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(file.write_packet(cases[i].direction, cases[i].errors, i, pattern(30), 30));
    file.close();

    const Tshark::Run run =
        Tshark::read(path, {"frame.packet_flags_direction", "frame.packet_flags_crc_error",
                            "frame.packet_flags_packet_too_error",
                            "frame.packet_flags_packet_too_short_error", "frame.packet_flags_symbol_error",
                            "frame.interface_name", "frame.interface_description", "frame.time_epoch"});
    ASSERT_TRUE(run.ok()) << run.status << " " << run.errors;
    ASSERT_EQ(run.rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        std::vector<std::string> expected = cases[i].fields;
        // A tick counts as one microsecond, and the time is printed with nine decimals: packet 3
        // gives "0.000003000". Building the text this way needs an index of one digit, so the
        // table can grow to ten cases at most.
        expected.insert(expected.end(),
                        {"port 4", "computer 3, port 4", "0.00000" + std::to_string(i) + "000"});
        EXPECT_EQ(run.rows[i], expected);
    }
}

//-----------------------------------------------------------------------------
// Files refused, files that fail
//-----------------------------------------------------------------------------

TEST(Pcapng, AFileAnotherOpenOneWritesIsRefusedUnderAnyNameAndLeftAsItIs) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("shared.pcapng");
    Pcapng_file first;
    ASSERT_TRUE(first.open(path.c_str(), "port 2", "computer 1, port 2"));
    ASSERT_TRUE(first.write_packet(Direction::outbound, 0, 1, pattern(40), 40));
    const Bytes written = file_bytes(path);
    // A hard link is a second name for the same file, and a symbolic link leads to it by path.
    // Comparing path strings would miss both, so the refusal has to depend on the file itself.
    std::filesystem::create_hard_link(path, dir.file("hard"));
    std::filesystem::create_symlink(path, dir.file("soft"));

    for (const std::string& name : {path, dir.file("./shared.pcapng"), dir.file("hard"), dir.file("soft")}) {
        SCOPED_TRACE(name);
        Pcapng_file second;
        const Outcome o = second.open(name.c_str(), "port 4", "computer 3, port 4");
        EXPECT_EQ(o.kind, Outcome::Kind::in_use);
        EXPECT_FALSE(second.is_open());
        // The refusal has to come before any truncation, or the first writer's packets would be
        // lost although open() reports a failure.
        EXPECT_EQ(file_bytes(path), written) << "nothing truncated, nothing added";
    }
    ASSERT_TRUE(first.write_packet(Direction::inbound, 0, 2, pattern(40), 40)) << "the first goes on";

    Pcapng_file other, third; // other files at the same time are no conflict
    EXPECT_TRUE(other.open(dir.file("other.pcapng").c_str(), "port 4", "computer 3, port 4"));
    EXPECT_TRUE(third.open(dir.file("third.pcapng").c_str(), "port 6", "computer 5, port 6"));
    // Closing the file opened between the two others must release that one alone. The last check
    // of this test finds third.pcapng still in use.
    other.close(); // between the two others
    first.close();
    Pcapng_file again;
    // Opened under its other name, and `path` then shows the new contents: two header blocks in
    // place of those two and two packets.
    EXPECT_TRUE(again.open(dir.file("hard").c_str(), "port 4", "computer 3, port 4")) << "free once closed";
    EXPECT_EQ(blocks_of(file_bytes(path)).size(), 2u) << "truncated, new headers";
    EXPECT_TRUE(other.open(dir.file("other.pcapng").c_str(), "port 4", "computer 3, port 4"));
    EXPECT_EQ(Pcapng_file().open(dir.file("third.pcapng").c_str(), "port 8", "computer 7, port 8").kind,
              Outcome::Kind::in_use)
        << "still open";
}

TEST(Pcapng, FilesThatCannotBeOpenedOrWrittenSayWhyAndStayClosed) {
    Harness::Scratch_dir dir;
    std::filesystem::create_directory(dir.file("folder"));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string name, path;
        Outcome::Kind kind;
        int error;
    };
    // A FIFO opened for writing without blocking fails with ENXIO when it has no reader, where a
    // blocking open would hang the test. /dev/full opens normally and refuses the data, so the
    // headers written by open() already fail and the kind is cannot_write.
    std::vector<Case> cases = {
        {"a directory", dir.file("folder"), Outcome::Kind::cannot_open, EISDIR},
        {"a missing folder", dir.file("no/such/folder/x.pcapng"), Outcome::Kind::cannot_open, ENOENT},
        {"an empty name", "", Outcome::Kind::cannot_open, ENOENT},
        {"a FIFO nobody reads", dir.file("fifo"), Outcome::Kind::cannot_open, ENXIO},
        {"a full disk", "/dev/full", Outcome::Kind::cannot_write, ENOSPC},
        {"a full disk again: its failure freed it", "/dev/full", Outcome::Kind::cannot_write, ENOSPC},
    };
    if (geteuid() != 0) { // permission bits do not stop root
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the permissions change.
        std::ofstream(dir.file("read-only")) << "kept";
        std::filesystem::permissions(dir.file("read-only"), std::filesystem::perms::owner_read);
        cases.push_back({"no permission", dir.file("read-only"), Outcome::Kind::cannot_open, EACCES});
    }
    // One object goes through all the cases, so each failed open() must leave it ready for the
    // next one, and for the good file at the end.
    Pcapng_file file;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = file.open(c.path.c_str(), "port 2", "computer 1, port 2");
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.error, c.error) << std::strerror(o.error);
        EXPECT_FALSE(file.is_open());
        // Writing with no file open has to report a failure and must not crash.
        EXPECT_EQ(file.write_packet(Direction::outbound, 0, 0, pattern(20), 20).kind,
                  Outcome::Kind::cannot_write);
    }
    if (geteuid() != 0) {
        std::ifstream in(dir.file("read-only"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
    EXPECT_TRUE(file.open(dir.file("fine.pcapng").c_str(), "port 2", "computer 1, port 2"));
}

// The file size limit of a child process stands in for a disk that fills up in the middle of a
// block: the write goes in part, then fails.
TEST(Pcapng, AWriteThatFailsHalfWayIsCutBackToTheLastWholeBlock) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("limited.pcapng");
    // A multiple of four, so the data needs no padding and each block is 28 + 1000 + 16 = 1044
    // bytes.
    constexpr std::size_t frame = 1000;
    constexpr std::size_t block = 28 + frame + 16;
    std::size_t headers = 0;
    {
        // Measures the headers with the same name and description as the file below, since the
        // length of those texts changes the size. The braces end the probe's life before the fork.
        Pcapng_file probe;
        ASSERT_TRUE(probe.open(dir.file("probe").c_str(), "port 2", "computer 1, port 2"));
        headers = std::filesystem::file_size(dir.file("probe"));
    }
    // The limit applies to a whole process, so it is set in a child and the test program keeps its
    // own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would end the child before the writer could report anything.
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        // Room for the headers, two blocks and 522 bytes of the third, so the third write stops in
        // the middle.
        const rlimit limit{headers + 2 * block + block / 2, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        Pcapng_file file;
        // _exit() leaves without running exit handlers or flushing the output buffers copied from
        // the parent. The codes tell the parent which step went wrong.
        if (!file.open(path.c_str(), "port 2", "computer 1, port 2")) _exit(10);
        for (int i = 0; i < 2; ++i)
            if (!file.write_packet(Direction::outbound, 0, std::uint64_t(i), pattern(frame), frame))
                _exit(11);
        const Outcome o = file.write_packet(Direction::outbound, 0, 2, pattern(frame), frame);
        _exit(o.kind == Outcome::Kind::cannot_write && o.error == EFBIG && !file.is_open() ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0)
        << "10: not opened, 11: an early write failed, 12: the third did not fail so";
    // The 522 bytes that did fit are gone again, and the file ends with the second packet.
    EXPECT_EQ(std::filesystem::file_size(path), headers + 2 * block);
    EXPECT_EQ(blocks_of(file_bytes(path)).size(), 4u);
}

TEST(Pcapng, AFifoWhoseReaderWentAwayFailsTheWriteAndTheProgramGoesOn) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("live");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reading end must be open first, because opening the FIFO for writing fails without a
    // reader. O_NONBLOCK lets this open return although there is no writer yet.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Pcapng_file file;
    ASSERT_TRUE(file.open(path.c_str(), "port 2", "computer 1, port 2"));
    ASSERT_TRUE(file.write_packet(Direction::outbound, 0, 1, pattern(30), 30));
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    // The two headers and the packet fit into one read of 4096 bytes, and a failed read becomes an
    // empty vector.
    EXPECT_EQ(blocks_of(Bytes(buffer, buffer + (n > 0 ? n : 0))).size(), 3u);
    ::close(reader);

    // With no reader left, a write to the FIFO raises SIGPIPE as well as failing with EPIPE, and
    // the default action of that signal ends the program. Reaching the checks below shows that the
    // writer kept it from doing so.
    const Outcome o = file.write_packet(Direction::outbound, 0, 2, pattern(30), 30);
    EXPECT_EQ(o.kind, Outcome::Kind::cannot_write);
    EXPECT_EQ(o.error, EPIPE);
    EXPECT_FALSE(file.is_open());
    // A signal that is merely blocked during the write stays pending and strikes once it is
    // unblocked, so the pending set is checked too.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no signal left to end the program later";
}

TEST(Pcapng, ProgramsStartedWhileAFileIsOpenDoNotInheritIt) {
    Harness::Scratch_dir dir;
    const std::string path = dir.file("private.pcapng");
    Pcapng_file file;
    ASSERT_TRUE(file.open(path.c_str(), "port 2", "computer 1, port 2"));
    int found = 0;
    // Linux lists each open descriptor of this process here as a symbolic link to its file.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code e;
        // The overload with an error code gives an empty path for an entry that cannot be read,
        // where the other would throw. Descriptors of other files are skipped.
        if (std::filesystem::read_symlink(entry.path(), e) != std::filesystem::path(path)) continue;
        ++found;
        const int fd = std::stoi(entry.path().filename().string());
        // With this flag the kernel closes the descriptor when another program is executed.
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    // Exactly one match: none would mean that the loop checked nothing, and two that the writer
    // holds a second descriptor.
    EXPECT_EQ(found, 1);
}
