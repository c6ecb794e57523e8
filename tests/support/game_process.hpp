#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace oneline::testing {

// Where the game's keys come from: its standard input.
enum class Keys { File, Pipe, Terminal };
// Where its frames go: its standard output. Full is /dev/full; Closed, no standard output at all.
enum class Frames { Pipe, Terminal, Full, Closed };

// How the game is started. With the terminal at either end it runs on a pseudo-terminal of its
// own, as a shell would run it, and its standard error is the terminal; otherwise the test reads
// its standard error.
struct GameOptions {
  Keys keys = Keys::Terminal;
  // Keys there before the game starts: the file's bytes, in the pipe, or typed on the terminal.
  std::string script = {};
  // The pipe's writer gone before the game reads, as printf's is (printf ddd | oneline); else
  // feed() writes more.
  bool pipeClosed = false;
  Frames frames = Frames::Terminal;
  // Frames to a pipe of one page that already holds this many unread bytes, which the reads
  // skip: the game's writes wait for room.
  std::size_t backlog = 0;
  // Frames to a pipe left non-blocking by whoever opened it.
  bool nonBlockingOutput = false;
  // A library preloaded into the game.
  const char* preload = nullptr;
  // Ignored when the game starts: SIGHUP under nohup; SIGTTIN, and reading the terminal from
  // the background fails instead of stopping the game; SIGPIPE.
  std::vector<int> ignored = {};
  // TERM as the game sees it; null for none.
  const char* term = "xterm";
  // On the terminal only. Started with &: the terminal stays with the shell.
  bool background = false;
  // Started as the terminal's first process (tmux new-session, ssh -t): nothing can resume a
  // stopped game there.
  bool leadsSession = false;
  // Whether that first process has the terminal as its controlling terminal; without, no session
  // controls the terminal.
  bool sessionHasTerminal = true;
  // Started by the shell in a session of its own (setsid oneline): the terminal is another
  // session's.
  bool newSession = false;
  // The terminal's settings before the game starts (stty -isig, say).
  std::function<void(termios&)> before = {};
};

// How the game ended: the signal that ended it, or its exit status.
struct Ending {
  bool ended = false;
  int signal = 0;
  int status = -1;
};

// The built game running as a child process. On a terminal a small session leader stands in for
// a job-control shell: it gives the game the terminal, takes it back when the game stops (and
// tells the test), and does fg and bg on request. Everything the game writes, frames and
// terminal alike, is collected as the test waits; every wait has a deadline.
class GameProcess {
 public:
  // Whether a pseudo-terminal can be opened here.
  static bool terminalAvailable();

  explicit GameProcess(GameOptions options = {});
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Types bytes on the terminal, as a user at the keyboard, or pastes them: a paste larger than
  // the terminal's queue is taken as fast as the game reads.
  void type(const std::string& bytes);
  // Writes keys into the game's input pipe.
  void feed(const std::string& keys);
  void signal(int signal);
  // The shell's fg and bg. bash continues a job on fg only if it was stopped.
  void foreground(bool continueIt = true);
  void background();
  // Changes the terminal's settings from outside, as stty would; they become the ones to expect
  // back.
  void changeSettings(const std::function<void(termios&)>& change);
  void resize(unsigned short columns, unsigned short rows);
  // Closes the test's end of the frames' pipe: the game's reader goes away.
  void closeOutput();

  // The next count whole frames (81 bytes each) from a pipe, fewer where the time runs out.
  std::vector<std::string> readFrames(std::size_t count,
                                      std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits until what the game has written from offset from on contains text.
  bool waitForOutput(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(5),
                     std::size_t from = 0);
  // Waits until the terminal's settings are (or are not) the ones it had before the game.
  bool waitForSettings(bool original, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits for the next stop of the game, as its shell learns of it.
  bool waitUntilStopped(std::chrono::milliseconds limit = std::chrono::seconds(5));
  Ending waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Sends signal, then waits for the end.
  Ending stop(int signal);
  // Lets the game run for a while, collecting what it writes.
  void play(std::chrono::milliseconds duration);

  termios settings() const;
  bool settingsAreOriginal() const;
  // Bytes typed on the terminal that nobody has read.
  int unreadInput() const;
  const std::string& output() const { return written; }
  // What the game wrote on its standard error, where that is not the terminal.
  const std::string& errors() const { return errorsWritten; }
  int stopsSeen() const { return stops; }
  // The processor time the game has used so far (Linux's /proc); -1 where it cannot be read.
  std::chrono::milliseconds cpuTime() const;

 private:
  // Collects what arrived, waiting up to wait for something; whether anything did.
  bool drain(std::chrono::milliseconds wait);
  // Collects what arrives until holds() or the time is up; whether it held.
  bool until(const std::function<bool()>& holds, std::chrono::milliseconds limit);
  void command(char what);

  GameOptions options;
  int master = -1;
  int slave = -1;
  int outRead = -1;
  int errorsRead = -1;
  int keysIn = -1;
  int commands = -1;
  int reports = -1;
  // The test's child: the stand-in shell, or the game itself.
  pid_t child = -1;
  pid_t game = -1;
  int stops = 0;
  int stopsAwaited = 0;
  bool ended = false;
  int endStatus = 0;
  std::size_t framesFrom = 0;
  termios original{};
  std::string written;
  std::string errorsWritten;
};

}  // namespace oneline::testing
