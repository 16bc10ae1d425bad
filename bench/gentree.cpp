// Builds a deterministic tree shaped like a developer folder's build caches:
// a few hundred top folders of very unequal size, each a nested tree of
// folders and files (sizes set with ftruncate, so the files are sparse and
// the tree costs inodes, not disk space), with a few symbolic and hard links.
//
//   bench_gentree [--files N] [--tops N] [--seed N] DIR
//   bench_gentree --depth N DIR
//
// The second form builds one chain N folders deep instead, a file in each.
// The same arguments always give the same tree. DIR must not exist yet.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Random choices all come from one 64-bit stream, so adding, dropping or reordering a draw changes
// whatever is generated after it. The tree form seeds a Generator, draws a weight for each top
// folder, and lets fill split that folder's share recursively until makeFiles writes the entries.
// Folders are passed down as open descriptors, and the code that opened one closes it after the
// call. The chain form draws nothing and walks down with a single descriptor.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n == 0 it returns 0 without a draw, so the stream does not advance.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
    // result can be 0 but not 1.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
};

// Reads errno, so call it straight after the failing call. What was built so far stays on disk,
// and a rerun on the same DIR then stops at mkdir.
[[noreturn]] void die(const char *what, const std::string &name)
{
    std::fprintf(stderr, "bench_gentree: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

struct Generator {
    Random random;
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t links = 0;
    uint64_t hardLinks = 0;

    // Takes two draws, one for the size class and one for the size within it. For example, u =
    // 0.80 lands in the middle class, 4096 to 266239 bytes.
    uint64_t fileSize()
    {
        const double u = random.unit();
        if (u < 0.70)
            return random.below(4096);
        if (u < 0.95)
            return 4096 + random.below(256 * 1024);
        return 256 * 1024 + random.below(16 * 1024 * 1024);
    }

    // Call it once per folder: names restart at index 0, and O_EXCL makes a repeated name fatal.
    void makeFiles(int dirFd, uint64_t count)
    {
        static const char *const kinds[] = {".o", ".d", ".swiftmodule", ".json", ".dia", ".pcm", "", ".plist"};
        std::string previous;
        for (uint64_t i = 0; i < count; ++i) {
            char name[96];
            std::snprintf(name, sizeof name, "%s%06llu%s", i % 3 ? "object-" : "f", (unsigned long long)i,
                          kinds[random.below(8)]);
            const uint64_t roll = random.below(1000);
            // Out of 1000 rolls, 0 and 1 give a symbolic link and 2 a hard link. A 2 drawn before
            // the folder has a regular file makes a regular file instead.
            if (roll < 2) {
                if (::symlinkat("../elsewhere/target", dirFd, name) != 0)
                    die("symlink", name);
                ++links;
            } else if (roll < 3 && !previous.empty()) {
                if (::linkat(dirFd, previous.c_str(), dirFd, name, 0) != 0)
                    die("link", name);
                ++hardLinks;
            } else {
                const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0 || ::ftruncate(fd, off_t(fileSize())) != 0)
                    die("create", name);
                ::close(fd);
                // Set for regular files only, so a hard link never points at a symbolic link.
                previous = name;
            }
            // Links count too, so the total matches the number of entries asked for.
            ++files;
        }
    }

    // Spreads `count` files over a random nest of folders below dirFd.
    void fill(int dirFd, uint64_t count, int depth)
    {
        const uint64_t leafCap = 12 + random.below(48);
        // The depth limit bounds both the recursion and the descriptors held open, one per level;
        // at depth 12 the whole count lands in one folder.
        if (count <= leafCap || depth >= 12) {
            makeFiles(dirFd, count);
            return;
        }
        const uint64_t here = count / 10;
        makeFiles(dirFd, here);
        uint64_t rest = count - here;
        const int children = 2 + int(random.below(11));
        std::vector<double> shares(static_cast<size_t>(children));
        double total = 0;
        // Each share lies between 0.2 and 3.2, and multiplying two draws favours small ones. The
        // order in which the two are evaluated does not affect the product.
        for (double &s : shares)
            total += (s = 0.2 + random.unit() * random.unit() * 3);
        for (int c = 0; c < children; ++c) {
            // With 900 files left and shares 0.5, 1.0 and 1.5, the children get 150, 300 and the
            // remaining 450. The last child takes what rounding down left over. A share can round
            // to 0, which gives an empty folder.
            const uint64_t mine =
                c == children - 1
                    ? rest
                    : std::min<uint64_t>(rest, uint64_t(double(count - here) * shares[size_t(c)] / total));
            rest -= mine;
            char name[64];
            std::snprintf(name, sizeof name, "%s-%02d",
                          depth == 0   ? "Build"
                          : depth == 1 ? "Intermediates"
                                       : "part",
                          c);
            if (::mkdirat(dirFd, name, 0755) != 0)
                die("mkdir", name);
            ++folders;
            const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                die("open", name);
            fill(fd, mine, depth + 1);
            ::close(fd);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    uint64_t files = 1000000;
    uint64_t tops = 300;
    uint64_t seed = 1;
    uint64_t depth = 0;
    const char *root = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--depth" && i + 1 < argc)
            depth = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--files" && i + 1 < argc)
            files = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--tops" && i + 1 < argc)
            tops = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!root && arg[0] != '-')
            root = argv[i];
        else {
            std::fprintf(stderr, "usage: bench_gentree [--files N] [--tops N] [--seed N] DIR | --depth N DIR\n");
            return 2;
        }
    }
    if (!root || tops == 0) {
        std::fprintf(stderr, "usage: bench_gentree [--files N] [--tops N] [--seed N] DIR | --depth N DIR\n");
        return 2;
    }
    if (::mkdir(root, 0755) != 0)
        die("mkdir", root);
    const int rootFd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        die("open", root);

    // The loop closes rootFd on its first pass, so this branch must return before the close at the
    // end of main.
    if (depth > 0) {
        // Relative to the folder above, as no path to the bottom fits PATH_MAX.
        int fd = rootFd;
        // Depth 3 makes f, d/f and d/d/f; the last folder, d/d/d, stays empty.
        for (uint64_t level = 0; level < depth; ++level) {
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0 || ::ftruncate(file, off_t(level % 1000)) != 0)
                die("create", "f");
            ::close(file);
            if (::mkdirat(fd, "d", 0755) != 0)
                die("mkdir", "d");
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                die("open", "d");
            ::close(fd);
            fd = next;
        }
        ::close(fd);
        std::printf("%s: a chain %llu folders deep, a file in each\n", root, (unsigned long long)depth);
        return 0;
    }

    Generator gen{Random{seed}};
    // Very unequal top folders (a log-normal spread), as real caches are:
    // a few big projects and many small ones.
    std::vector<double> weights(tops);
    double total = 0;
    for (double &w : weights) {
        // The small term keeps log away from zero when the draw is 0.
        const double u1 = gen.random.unit() + 1e-12, u2 = gen.random.unit();
        const double normal = std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
        // A normal value of 0 gives weight 1, 2 gives about 11 and -2 about 0.09.
        total += (w = std::exp(1.2 * normal));
    }
    uint64_t rest = files;
    for (uint64_t t = 0; t < tops; ++t) {
        const uint64_t mine =
            t == tops - 1 ? rest : std::min<uint64_t>(rest, uint64_t(double(files) * weights[t] / total));
        rest -= mine;
        char name[64];
        // The index keeps names unique; the hex suffix costs one draw before the folder's contents
        // are drawn.
        std::snprintf(name, sizeof name, "Project%03llu-%08llx", (unsigned long long)t,
                      (unsigned long long)(gen.random.next() & 0xffffffffu));
        if (::mkdirat(rootFd, name, 0755) != 0)
            die("mkdir", name);
        const int fd = ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            die("open", name);
        gen.fill(fd, mine, 0);
        ::close(fd);
    }
    ::close(rootFd);
    // The file count includes both kinds of links, while the folder count leaves out the top
    // folders.
    std::printf("%s: %llu top folders, %llu files (%llu symbolic links, %llu hard links), %llu folders below them\n",
                root, (unsigned long long)tops, (unsigned long long)gen.files, (unsigned long long)gen.links,
                (unsigned long long)gen.hardLinks, (unsigned long long)gen.folders);
    return 0;
}
