/*
 * Decides from the ELF headers alone whether a file can go to the dynamic loader, and words the
 * reason when it cannot. moduleFileProblem opens the file once and does its reading through that
 * descriptor: first the identity, compared with that of the running program, then the program
 * headers and segments, then the section headers and sections. Each stage relies on the ones
 * before it, since header fields are used directly only once class and byte order are known to
 * match. Offsets and counts come from the file, so they are tested against its size before they
 * are used to read or allocate.
 */
#include "host/loader/module_file_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace horizel::host {

namespace {

// Closes the descriptor when it goes.
struct Descriptor {
  // Negative after a failed open; the destructor then has nothing to close.
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The identity of an ELF file: what the loader compares with the program's own.
struct Identity {
  unsigned char elfClass = 0, data = 0;
  // Stays 0 when the file is too short to hold the field.
  uint16_t machine = 0;
};

// The machine this file is compiled for, where it is one of the common ones.
#if defined(__x86_64__)
constexpr uint16_t kBuiltFor = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kBuiltFor = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kBuiltFor = EM_386;
#elif defined(__arm__)
constexpr uint16_t kBuiltFor = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kBuiltFor = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t kBuiltFor = EM_PPC64;
#elif defined(__s390x__)
constexpr uint16_t kBuiltFor = EM_S390;
#else
constexpr uint16_t kBuiltFor = 0;
#endif

// This program's class, byte order and machine: those of the code now running.
Identity ownIdentity() {
  Identity id;
  id.elfClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
  // The first byte of a 16-bit 1 in memory is 1 on a little-endian machine and 0 on a big-endian
  // one.
  const uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  id.data = first == 1 ? ELFDATA2LSB : ELFDATA2MSB;
  ElfW(Ehdr) own{};
  // The running executable names its own machine, which is preferred to the compile-time constant.
  // Its header is in native byte order, so e_machine needs no conversion. If it cannot be opened
  // or read, or is no ELF file, the constant stands in.
  Descriptor self{::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)};
  if (self.fd >= 0 && ::pread(self.fd, &own, sizeof own, 0) == ssize_t(sizeof own) &&
      std::memcmp(own.e_ident, ELFMAG, SELFMAG) == 0)
    id.machine = own.e_machine;
  else
    id.machine = kBuiltFor;  // 0 when unknown: then any machine is handed to the loader
  return id;
}

std::string machineName(uint16_t machine) {
  switch (machine) {
    case EM_X86_64:
      return "x86-64";
    case EM_386:
      return "x86";
    case EM_AARCH64:
      return "AArch64";
    case EM_ARM:
      return "ARM";
    case EM_RISCV:
      return "RISC-V";
    case EM_PPC64:
      return "PowerPC 64";
    case EM_PPC:
      return "PowerPC";
    case EM_S390:
      return "IBM S/390";
    case EM_MIPS:
      return "MIPS";
    case EM_SPARCV9:
      return "SPARC V9";
    case EM_LOONGARCH:
      return "LoongArch";
    default:
      // A machine outside the list still shows its number, so the message stays useful.
      return "machine " + std::to_string(machine);
  }
}

std::string describe(const Identity &id) {
  std::string bits = id.elfClass == ELFCLASS64   ? "64-bit"
                     : id.elfClass == ELFCLASS32 ? "32-bit"
                                                 : "class " + std::to_string(id.elfClass);
  std::string order = id.data == ELFDATA2LSB   ? "little-endian"
                      : id.data == ELFDATA2MSB ? "big-endian"
                                               : "byte order " + std::to_string(id.data);
  return machineName(id.machine) + ", " + bits + " " + order;
}

// A field of `size` bytes at `at` in `bytes`, in the file's byte order.
uint64_t field(const unsigned char *bytes, size_t at, size_t size, unsigned char data) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) {
    // Bytes are taken from the most significant down, whichever end of the field that is. The
    // little-endian pair B7 00 is read as 00, then B7, giving 0x00B7 = 183; big-endian data is
    // read in file order.
    size_t k = data == ELFDATA2LSB ? size - 1 - i : i;
    value = (value << 8) | bytes[at + k];
  }
  return value;
}

// offset + length, or the largest number where that does not fit.
uint64_t endOf(uint64_t offset, uint64_t length) {
  // The test is turned round so that it cannot wrap itself. The result goes into messages, where a
  // wrapped sum would show a small, misleading end.
  return length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
}

// True when [offset, offset + length) lies within a file of `size` bytes.
bool within(uint64_t offset, uint64_t length, uint64_t size) {
  // The first test keeps the subtraction from going below zero, and no sum is formed that could
  // overflow. With offset 90, length 20 and size 100, 20 <= 10 fails; an empty range at offset 100
  // passes.
  return offset <= size && length <= size - offset;
}

std::string cutShort(uint64_t size, const std::string &what, uint64_t end) {
  return "not a loadable shared library: the file is cut short or damaged (" + what +
         " reach to byte " + std::to_string(end) + " of a file of " + std::to_string(size) +
         " bytes)";
}

bool readAt(int fd, void *buffer, size_t length, uint64_t offset) {
  // pread may deliver less than asked, so the loop carries on from what has arrived. A call
  // interrupted by a signal is repeated; any other error, or the end of the file before `length`
  // bytes, gives false.
  size_t done = 0;
  while (done < length) {
    ssize_t n =
        ::pread(fd, static_cast<char *>(buffer) + done, length - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::string moduleFileProblem(const std::string &path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type test below could
  // refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return std::strerror(errno);
  struct stat st {};
  // Asking the descriptor, not the path, ties type and size to the very file that is read below,
  // even if the path is replaced meanwhile.
  if (::fstat(file.fd, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory, not a module file";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  const uint64_t size = uint64_t(st.st_size);

  // The identity first: a module for another machine is otherwise sound.
  ElfW(Ehdr) header{};
  unsigned char *raw = reinterpret_cast<unsigned char *>(&header);
  // A file shorter than the header is read as far as it goes and the rest stays zero, so `got`
  // must be consulted before a field is trusted.
  size_t got = size < sizeof header ? size_t(size) : sizeof header;
  if (!readAt(file.fd, raw, got, 0)) return std::string("cannot read it: ") + std::strerror(errno);
  // The length test comes first: the magic, class and byte order lie in the first EI_NIDENT bytes.
  if (got < EI_NIDENT || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "not a loadable shared library: it is not an ELF file";
  Identity own = ownIdentity();
  Identity theirs;
  theirs.elfClass = header.e_ident[EI_CLASS];
  theirs.data = header.e_ident[EI_DATA];
  // The two bytes at offset 18 end at byte 20. They are decoded in the file's own byte order,
  // because a foreign module must still be named correctly in the message.
  if (got >= 20)  // e_machine: the same place in both classes
    theirs.machine = uint16_t(field(raw, 18, 2, theirs.data));
  // A file too short to name its machine enters here too, but is reported as cut short, not as
  // foreign. An own machine of 0 leaves class and byte order as the only comparison.
  if (got < 20 || theirs.elfClass != own.elfClass || theirs.data != own.data ||
      (own.machine != 0 && theirs.machine != own.machine)) {
    if (got < 20) return cutShort(size, "the ELF header's fields", 20);
    return "built for another architecture (" + describe(theirs) + "; this program is " +
           describe(own) + ")";
  }
  // From here on class and byte order are the program's own, so the native header structure fits
  // and its fields can be read as they are.
  if (got < sizeof header) return cutShort(size, "the ELF header", sizeof header);
  if (header.e_type != ET_DYN)
    return "not a loadable shared library: ELF file of type " + std::to_string(header.e_type) +
           ", not a shared object";

  // The counts, which the first section header holds when they do not fit the ELF header.
  uint64_t sections = header.e_shnum;
  // Zeroed, so that counts taken from it are 0 when it is not read.
  ElfW(Shdr) first{};
  if (header.e_shoff != 0) {
    if (header.e_shentsize != sizeof(ElfW(Shdr)))
      return "not a loadable shared library: section headers of " +
             std::to_string(header.e_shentsize) + " bytes, expected " +
             std::to_string(sizeof(ElfW(Shdr)));
    // A table outside the file is not reported yet: `first` stays zero, and the section header
    // check further down refuses it unless an earlier test has already returned.
    if (within(header.e_shoff, sizeof first, size) &&
        !readAt(file.fd, &first, sizeof first, header.e_shoff))
      return std::string("cannot read it: ") + std::strerror(errno);
    if (sections == 0) sections = first.sh_size;  // more than fit the header's field
  }

  // Program headers and the segments they describe: what the loader maps and reads.
  uint64_t segments = header.e_phnum;
  // PN_XNUM marks a count too large for e_phnum; the real one is in sh_info of the first section
  // header.
  if (segments == PN_XNUM && header.e_shoff != 0) segments = first.sh_info;
  if (segments == 0) return "not a loadable shared library: it has no program headers";
  if (header.e_phentsize != sizeof(ElfW(Phdr)))
    return "not a loadable shared library: program headers of " +
           std::to_string(header.e_phentsize) + " bytes, expected " +
           std::to_string(sizeof(ElfW(Phdr)));
  // Dividing first bounds the count, so the product cannot overflow and the vector below cannot
  // outgrow the file. With 56-byte entries, a file of 1000 bytes allows at most 17.
  if (segments > size / sizeof(ElfW(Phdr)) ||
      !within(header.e_phoff, segments * sizeof(ElfW(Phdr)), size))
    return cutShort(size, "the program headers",
                    endOf(header.e_phoff, segments * sizeof(ElfW(Phdr))));
  std::vector<ElfW(Phdr)> program(static_cast<size_t>(segments));
  if (!readAt(file.fd, program.data(), program.size() * sizeof(ElfW(Phdr)), header.e_phoff))
    return std::string("cannot read it: ") + std::strerror(errno);
  bool loadable = false;
  // Segments of every type are tested, not just those to be mapped. The file size counts here, not
  // the memory size, which may be larger because of zero-filled data.
  for (const ElfW(Phdr) & p : program) {
    if (!within(p.p_offset, p.p_filesz, size))
      return cutShort(size, p.p_type == PT_LOAD ? "its loaded segments" : "its segments",
                      endOf(p.p_offset, p.p_filesz));
    loadable = loadable || p.p_type == PT_LOAD;
  }
  if (!loadable) return "not a loadable shared library: it has no loadable segment";

  // The section headers, and what each section holds in the file.
  if (header.e_shoff != 0 && !within(header.e_shoff, sizeof first, size))
    return cutShort(size, "the section headers", endOf(header.e_shoff, sizeof first));
  // A count taken from sh_size can be as large as its field, so the division must come before the
  // product. A count without a table offset is refused as well.
  if (sections != 0 && (header.e_shoff == 0 || sections > size / sizeof(ElfW(Shdr)) ||
                        !within(header.e_shoff, sections * sizeof(ElfW(Shdr)), size)))
    return cutShort(size, "the section headers",
                    endOf(header.e_shoff, sections > UINT64_MAX / sizeof(ElfW(Shdr))
                                              ? UINT64_MAX
                                              : sections * sizeof(ElfW(Shdr))));
  if (sections != 0) {
    std::vector<ElfW(Shdr)> table(static_cast<size_t>(sections));
    if (!readAt(file.fd, table.data(), table.size() * sizeof(ElfW(Shdr)), header.e_shoff))
      return std::string("cannot read it: ") + std::strerror(errno);
    // SHT_NOBITS sections, such as .bss, have a size but take no bytes in the file, and SHT_NULL
    // entries describe no section; their offsets and sizes say nothing about the file's extent.
    for (const ElfW(Shdr) & s : table)
      if (s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL && !within(s.sh_offset, s.sh_size, size))
        return cutShort(size, "its sections", endOf(s.sh_offset, s.sh_size));
  }

  return {};
}

}  // namespace horizel::host
