// Stands in for a desktop application in tests: appends its arguments to the file named by
// MARBLETRAY_RECORD_FILE, one invocation a record: the argument count in decimal, then each
// argument, every field followed by a NUL byte (an argument may hold a newline, never a NUL).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* path = std::getenv("MARBLETRAY_RECORD_FILE");
    if (!path || !*path)
        return 2;
    std::string record = std::to_string(argc - 1);
    record.push_back('\0');
    for (int i = 1; i < argc; ++i) {
        record.append(argv[i]);
        record.push_back('\0');
    }
    // One write with O_APPEND keeps concurrent invocations whole.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return 3;
    const bool ok = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    return ok ? 0 : 4;
}
