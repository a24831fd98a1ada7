// Installing from a ZIP of about 2,000 files and from an ISO image (the whole road: detect, stage,
// run a stand-in setup program that ends at once, clean up) against the floor: plain libarchive
// extraction of the same archive into a fresh folder. ORVANE_BENCH_ARTIFACT_MIB sets the size
// (default 1024).
#include <installer/Installer.h>
#include <oslayer/Files.h>
#include <oslayer/HostPath.h>
#include <oslayer/SystemRoot.h>
#include <testsupport/ScopedSystemRoot.h>
#include <testsupport/TempDir.h>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sys/stat.h>

namespace {

// Times whole installations from a ZIP and from an ISO image, each beside a bare extraction of the
// same archive. The first call of machine() writes both archives from the same generated data into
// a scoped system root. The installer is then given the Windows form of an archive's path, and the
// floor its host path. Both sides report throughput over the same nominal size, so their bytes per
// second can be compared directly.
constexpr int kFiles = 2000;

std::size_t artifactBytes()
{
    const char* mib = std::getenv("ORVANE_BENCH_ARTIFACT_MIB");
    // The shift turns MiB into bytes: 1024 becomes 1,073,741,824. Text that atoi cannot read
    // counts as 0, which leaves every data file empty.
    return static_cast<std::size_t>(mib ? std::atoi(mib) : 1024) << 20;
}

// Data that deflate halves, so both sides inflate real work.
std::string fileData(int index, std::size_t size)
{
    std::string data(size, '\0');
    // Seeding with the index makes each file's bytes repeatable, so file 7 is the same in the ZIP
    // and in the ISO image, yet differs from file 8.
    std::mt19937 random(static_cast<unsigned>(index));
    // Even positions hold a space and odd ones a random letter from a to p.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i & 1) ? 'a' + (random() % 16) : ' ');
    return data;
}

struct Machine {
    zel::test::ScopedSystemRoot root;
    std::string zipHost;
    std::string isoHost;

    Machine()
    {
        const std::string c = root.driveC();
        zel::os::makeHostFolders(c + "/dl");
        zel::os::makeHostFolders(c + "/tmp");
        zipHost = c + "/dl/Product.zip";
        isoHost = c + "/dl/Product.iso";
        const std::string setup = zel::test::readFile(STANDIN_SETUP);
        // Integer division drops the remainder: 1,073,741,824 / 2000 gives 536,870 bytes a file,
        // 1,824 bytes short of the full size in all.
        const std::size_t each = artifactBytes() / kFiles;

        zipFile zip = zipOpen64(zipHost.c_str(), APPEND_STATUS_CREATE);
        // minizip writes one entry at a time, so each is opened, filled and closed before the
        // next. The 0 at the end of the open call means no ZIP64 entry, which limits a single file
        // to less than 4 GiB.
        const auto add = [&zip](const std::string& name, const std::string& data) {
            zip_fileinfo info{};
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0);
            zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
            zipCloseFileInZip(zip);
        };
        add("Product/Setup.exe", setup);
        add("Product/standin.json", "{}");
        // Spreads the files over 20 folders of 100 each: i = 43 becomes Product/Data/3/file43.bin.
        for (int i = 0; i < kFiles; ++i)
            add("Product/Data/" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".bin", fileData(i, each));
        // Writes the central directory, without which the archive has no index to be read by.
        zipClose(zip, nullptr);

        archive* iso = archive_write_new();
        archive_write_set_format_iso9660(iso);
        archive_write_open_filename(iso, isoHost.c_str());
        const auto put = [iso](const std::string& name, const std::string& data) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, name.c_str());
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size must be known before the header is written, since libarchive accepts no
            // more data for an entry than it declares.
            archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
            archive_write_header(iso, entry);
            archive_write_data(iso, data.data(), data.size());
            archive_entry_free(entry);
        };
        // Here the setup program lies at the top of the image, while in the ZIP it sits inside a
        // Product folder, so the two installations meet different layouts.
        put("Setup.exe", setup);
        put("standin.json", "{}");
        for (int i = 0; i < kFiles; ++i)
            put("Data/" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".bin", fileData(i, each));
        archive_write_close(iso);
        archive_write_free(iso);
    }
};

Machine& machine()
{
    static Machine instance;
    return instance;
}

void install(benchmark::State& state, const char* artifact)
{
    // Builds the archives before the loop starts, so writing them is never timed.
    machine();
    zel::installer::InstallerConfiguration c;
    c.silent = true;
    // Widens the name character by character, which is enough for the plain ASCII names passed in.
    // C:\dl is the folder the constructor made under driveC().
    c.installerPath = std::wstring(L"C:\\dl\\") + std::wstring(artifact, artifact + std::char_traits<char>::length(artifact));
    c.targetDirectory = L"C:\\Apps\\Product";
    c.tempDirectory = L"C:\\tmp";
    c.productName = "Product";
    for (auto _ : state) {
        auto installer = zel::installer::Installer::create(c);
        if (installer->install().succeeded != 1)
            state.SkipWithError("the installation failed");
        // Destroying the installer inside the loop puts its clean-up on the clock and ends one
        // installation before the next is created.
        installer.reset();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * artifactBytes()));
}

void extractFloor(benchmark::State& state, const std::string& archivePath, bool zip)
{
    machine();
    const std::string out = machine().root.driveC() + "/floor";
    for (auto _ : state) {
        ::mkdir(out.c_str(), 0755);
        archive* reader = archive_read_new();
        // Only the one expected format is enabled, so no time goes into probing for others.
        zip ? archive_read_support_format_zip(reader) : archive_read_support_format_iso9660(reader);
        archive* writer = archive_write_disk_new();
        archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_TIME);
        archive_read_open_filename(reader, archivePath.c_str(), 1 << 16);
        archive_entry* entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            // Entry names are relative, so without the prefix the files would land in the working
            // directory. Product/Setup.exe becomes floor/Product/Setup.exe under driveC().
            archive_entry_set_pathname(entry, (out + "/" + archive_entry_pathname(entry)).c_str());
            archive_write_header(writer, entry);
            const void* block;
            size_t size;
            la_int64_t offset;
            // Each block belongs to the reader and lasts only until the next read, so it is
            // written at once, at its own offset.
            while (archive_read_data_block(reader, &block, &size, &offset) == ARCHIVE_OK)
                archive_write_data_block(writer, block, size, offset);
            archive_write_finish_entry(writer);
        }
        // Freeing the writer also closes it and completes its pending work, so it comes before the
        // tree is deleted.
        archive_write_free(writer);
        archive_read_free(reader);
        // Any value, even an empty one, puts the deletion on the clock, for comparison with an
        // installation whose clean-up is timed. Either way the tree goes, so each round extracts
        // into a fresh folder.
        if (std::getenv("ORVANE_BENCH_FLOOR_DELETES")) {
            zel::os::deleteTree(zel::os::fromHostPath(out));
        } else {
            state.PauseTiming();
            zel::os::deleteTree(zel::os::fromHostPath(out));
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * artifactBytes()));
}

void BM_InstallFromZip(benchmark::State& state) { install(state, "Product.zip"); }
void BM_InstallFromZip_Floor(benchmark::State& state) { extractFloor(state, machine().zipHost, true); }
void BM_InstallFromIso(benchmark::State& state) { install(state, "Product.iso"); }
void BM_InstallFromIso_Floor(benchmark::State& state) { extractFloor(state, machine().isoHost, false); }

// A fixed count replaces the library's own search for one: three rounds, about 3 GiB of data at
// the default size.
BENCHMARK(BM_InstallFromZip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InstallFromZip_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InstallFromIso)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InstallFromIso_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
