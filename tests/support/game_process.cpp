#include "support/game_process.hpp"

#include <fcntl.h>
#include <poll.h>
// openpty: Linux, FreeBSD, then macOS and the other BSDs.
#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<libutil.h>)
#include <libutil.h>
#else
#include <util.h>
#endif
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace oneline::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFrameBytes = 81;

// Under qemu-user (a cross build's tests), the emulator reports a signal that dumps core with a
// line of its own after the game's last output, which no real machine writes.
void dropEmulatorReport([[maybe_unused]] std::string& text) {
#ifdef ONELINE_TESTS_UNDER_EMULATOR
  static const std::regex report(
      "qemu: uncaught target signal [0-9]+ \\([^)]*\\) - core dumped\r\n");
  text = std::regex_replace(text, report, "");
#endif
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the game's process, its standard streams in place: what its starter would have set up.
[[noreturn]] void execGame(const GameOptions& options) {
  if (options.term != nullptr) {
    setenv("TERM", options.term, 1);
  } else {
    unsetenv("TERM");
  }
  if (options.preload != nullptr) {
    setenv("LD_PRELOAD", options.preload, 1);
    // A sanitized game would otherwise refuse a library loaded before its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
  }
  if (options.newSession) setsid();
  for (int signal : options.ignored) ::signal(signal, SIG_IGN);
  // Crash signals in the tests leave no core files behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // Nothing of the test's but the standard streams.
  for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
  execl(ONELINE_EXE, ONELINE_EXE, static_cast<char*>(nullptr));
  _exit(127);
}

// The stand-in shell: puts the game in a process group of its own, in the terminal's foreground
// unless started in the background; reports its pid and each of its stops; obeys fg ('f', or 'F'
// without continuing) and bg ('b'); and ends as the game ended (128 + signal, or its exit code).
// Its standard error is always the terminal.
[[noreturn]] void runShell(const GameOptions& options, int commands, int report) {
  constexpr int terminal = STDERR_FILENO;
  int go[2];
  if (pipe(go) != 0) _exit(120);
  const pid_t game = fork();
  if (game == 0) {
    close(go[1]);
    char byte;
    while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    execGame(options);
  }
  // A game that makes a session of its own must not lead a process group first.
  if (!options.newSession) setpgid(game, game);
  ::signal(SIGTTOU, SIG_IGN);
  if (!options.background && !options.newSession) tcsetpgrp(terminal, game);
  close(go[1]);
  if (write(report, &game, sizeof game) != sizeof game) _exit(121);
  for (;;) {
    int status = 0;
    const pid_t changed = waitpid(game, &status, WNOHANG | WUNTRACED);
    if (changed == game && WIFSTOPPED(status)) {
      // As a shell does: the terminal comes back to it while the job is stopped.
      tcsetpgrp(terminal, getpgrp());
      if (write(report, "S", 1) != 1) _exit(122);
    } else if (changed == game) {
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    pollfd ready{commands, POLLIN, 0};
    if (poll(&ready, 1, 5) <= 0) continue;
    char what = 0;
    if (read(commands, &what, 1) != 1) continue;
    if (what != 'b') tcsetpgrp(terminal, game);
    if (what != 'F') killpg(game, SIGCONT);
  }
}

}  // namespace

bool GameProcess::terminalAvailable() {
  int m = -1;
  int s = -1;
  if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) return false;
  close(m);
  close(s);
  return true;
}

GameProcess::GameProcess(GameOptions given) : options(std::move(given)) {
  const bool onTerminal = options.keys == Keys::Terminal || options.frames == Frames::Terminal;
  const bool viaShell = onTerminal && !options.leadsSession;
  if (onTerminal) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty");
    }
    // A paste waits for room without holding up the reading of the game's output.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (options.before) {
      termios before{};
      tcgetattr(slave, &before);
      options.before(before);
      tcsetattr(slave, TCSANOW, &before);
    }
    tcgetattr(slave, &original);
  }

  // The game's ends of its standard streams, and the test's.
  int in = slave;
  if (options.keys == Keys::Terminal) {
    type(options.script);
  } else if (options.keys == Keys::File) {
    char path[] = "/tmp/oneline-keys-XXXXXX";
    in = mkstemp(path);
    if (in < 0) throw std::runtime_error("mkstemp");
    unlink(path);
  } else {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    in = ends[0];
    keysIn = ends[1];
  }
  if (options.keys != Keys::Terminal) {
    const int to = options.keys == Keys::File ? in : keysIn;
    if (write(to, options.script.data(), options.script.size()) !=
        static_cast<ssize_t>(options.script.size())) {
      throw std::runtime_error("keys");
    }
    // A file is read from its start; a closed pipe's keys are keys all the same.
    if (options.keys == Keys::File) lseek(in, 0, SEEK_SET);
    if (options.pipeClosed) closeIfOpen(keysIn);
  }
  int out = slave;
  if (options.frames == Frames::Pipe) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    outRead = ends[0];
    out = ends[1];
    if (options.backlog > 0) {
#ifdef F_SETPIPE_SZ
      fcntl(out, F_SETPIPE_SZ, 4096);
#endif
      const std::string backlog(options.backlog, '-');
      if (write(out, backlog.data(), backlog.size()) != static_cast<ssize_t>(backlog.size())) {
        throw std::runtime_error("backlog");
      }
      framesFrom = options.backlog;
    }
    if (options.nonBlockingOutput) fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
  } else if (options.frames == Frames::Full) {
    out = open("/dev/full", O_WRONLY);
  } else if (options.frames == Frames::Closed) {
    out = -1;
  }
  int errors = slave;
  if (!onTerminal) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    errorsRead = ends[0];
    errors = ends[1];
  }
  int report[2] = {-1, -1};
  int command[2] = {-1, -1};
  if (viaShell && (pipe(report) != 0 || pipe(command) != 0)) throw std::runtime_error("pipe");

  child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    if (onTerminal) {
      setsid();
      if (!options.leadsSession || options.sessionHasTerminal) ioctl(slave, TIOCSCTTY, 0);
    }
    dup2(in, STDIN_FILENO);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    dup2(errors, STDERR_FILENO);
    // The test's own ends: the game's reader going away must reach the game.
    for (int fd : {master, outRead, errorsRead, keysIn, report[0], command[1]}) {
      if (fd >= 0) close(fd);
    }
    if (viaShell) runShell(options, command[0], report[1]);
    execGame(options);
  }
  for (int fd : {in, out, errors, report[1], command[0]}) {
    if (fd >= 0 && fd != slave) close(fd);
  }
  commands = command[1];
  reports = report[0];
  game = child;
  if (viaShell && read(reports, &game, sizeof game) != sizeof game) game = -1;
}

GameProcess::~GameProcess() {
  if (!ended && game > 0) kill(game, SIGKILL);
  if (!ended && child > 0) waitpid(child, nullptr, 0);
  for (int* fd : {&master, &slave, &outRead, &errorsRead, &keysIn, &commands, &reports}) {
    closeIfOpen(*fd);
  }
  if (::testing::Test::HasFailure() && !errorsWritten.empty()) {
    std::cerr << "the game's standard error:\n" << errorsWritten;
  }
}

void GameProcess::type(const std::string& bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = write(master, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (errno != EAGAIN || Clock::now() > deadline) {
      throw std::runtime_error("typing");
    } else {
      drain(std::chrono::milliseconds(10));
    }
  }
}

void GameProcess::feed(const std::string& keys) {
  if (write(keysIn, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("feeding keys");
  }
}

void GameProcess::signal(int signal) {
  if (game > 0) kill(game, signal);
}

void GameProcess::command(char what) {
  if (write(commands, &what, 1) != 1) throw std::runtime_error("command");
}

void GameProcess::foreground(bool continueIt) { command(continueIt ? 'f' : 'F'); }

void GameProcess::background() { command('b'); }

void GameProcess::changeSettings(const std::function<void(termios&)>& change) {
  termios now = settings();
  change(now);
  tcsetattr(slave, TCSANOW, &now);
  original = settings();
}

void GameProcess::resize(unsigned short columns, unsigned short rows) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  ioctl(master, TIOCSWINSZ, &size);
}

void GameProcess::closeOutput() { closeIfOpen(outRead); }

bool GameProcess::drain(std::chrono::milliseconds wait) {
  if (!ended && child > 0) {
    int status = 0;
    // The stand-in shell's end; or, where the game is the test's child, the game's own stops.
    const pid_t changed = waitpid(child, &status, WNOHANG | WUNTRACED);
    if (changed == child && WIFSTOPPED(status)) {
      ++stops;
    } else if (changed == child) {
      ended = true;
      endStatus = status;
    }
  }
  pollfd fds[4] = {
      {master, POLLIN, 0}, {reports, POLLIN, 0}, {outRead, POLLIN, 0}, {errorsRead, POLLIN, 0}};
  if (poll(fds, 4, static_cast<int>(wait.count())) <= 0) return false;
  bool got = false;
  for (const pollfd& ready : fds) {
    if (ready.fd < 0 || (ready.revents & (POLLIN | POLLHUP)) == 0) continue;
    char chunk[4096];
    const ssize_t size = read(ready.fd, chunk, sizeof chunk);
    if (size <= 0) {
      // The writers are gone: nothing more will come.
      if (ready.fd != master) {
        for (int* fd : {&reports, &outRead, &errorsRead}) {
          if (*fd == ready.fd) closeIfOpen(*fd);
        }
      }
      continue;
    }
    got = true;
    if (ready.fd == reports) {
      stops += static_cast<int>(size);
    } else {
      (ready.fd == errorsRead ? errorsWritten : written)
          .append(chunk, static_cast<std::size_t>(size));
    }
  }
  return got;
}

bool GameProcess::until(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!holds()) {
    if (Clock::now() > deadline) return false;
    drain(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<std::string> GameProcess::readFrames(std::size_t count,
                                                 std::chrono::milliseconds limit) {
  until([&] { return written.size() >= framesFrom + count * kFrameBytes; }, limit);
  std::vector<std::string> frames;
  for (; frames.size() < count && framesFrom + kFrameBytes <= written.size();
       framesFrom += kFrameBytes) {
    frames.push_back(written.substr(framesFrom, kFrameBytes));
  }
  return frames;
}

bool GameProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit,
                                std::size_t from) {
  return until([&] { return written.find(text, from) != std::string::npos; }, limit);
}

void GameProcess::play(std::chrono::milliseconds duration) {
  until([] { return false; }, duration);
}

termios GameProcess::settings() const {
  termios now{};
  tcgetattr(slave, &now);
  return now;
}

bool GameProcess::settingsAreOriginal() const { return sameSettings(settings(), original); }

int GameProcess::unreadInput() const {
  int waiting = 0;
  ioctl(slave, FIONREAD, &waiting);
  return waiting;
}

bool GameProcess::waitForSettings(bool wantOriginal, std::chrono::milliseconds limit) {
  return until([&] { return settingsAreOriginal() == wantOriginal; }, limit);
}

bool GameProcess::waitUntilStopped(std::chrono::milliseconds limit) {
  if (!until([&] { return ended || stops > stopsAwaited; }, limit) || stops <= stopsAwaited) {
    return false;
  }
  stopsAwaited = stops;
  return true;
}

Ending GameProcess::waitForEnd(std::chrono::milliseconds limit) {
  if (!until([&] { return ended; }, limit)) return {};
  // What is still on its way, up to the writers' end (the terminal never ends: the test holds it).
  while (drain(std::chrono::milliseconds(0))) {
  }
  dropEmulatorReport(written);
  if (WIFSIGNALED(endStatus)) return {.ended = true, .signal = WTERMSIG(endStatus)};
  const int code = WEXITSTATUS(endStatus);
  // The stand-in shell ends with 128 + the signal that ended the game.
  if (child != game && code > 128) return {.ended = true, .signal = code - 128};
  return {.ended = true, .status = code};
}

Ending GameProcess::stop(int signal) {
  this->signal(signal);
  return waitForEnd();
}

std::chrono::milliseconds GameProcess::cpuTime() const {
  std::ifstream stat("/proc/" + std::to_string(game) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return std::chrono::milliseconds(-1);
  // After the name: the state, then ten fields before the user and system times.
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

}  // namespace oneline::testing
