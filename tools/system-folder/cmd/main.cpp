// cmd.exe of the stand-in system folder: runs `cmd.exe /d /s /c "<commands>"`
// for the grammar an elevated install step uses, and refuses anything else
// before running any of it. The commands come whole from TALVERO_COMMAND_LINE
// (the command line as it was given, which a command interpreter parses
// itself). Windows paths are used with "\" read as "/".
//
// The grammar: commands joined by "&" (then), "&&" (if it worked), "||" (if it
// failed) and "|" (a pipe); "( ... )" blocks; redirections ">" and ">>" to a
// file or nul, and "2>&1", after a command or a block; `if [not] exist <name>
// <commands>` with `else` after a block; the built-in commands echo, cd /d,
// copy /b /y, ren and del /f /q; any other command is a program named by its
// full path. "%", "!", "^" and "<" are refused, as are other built-ins.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Thrown for input outside the grammar. main turns it into a message and exit code 2, which keeps
// it apart from a command that ran and failed, since that is reported through the integer codes.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file-changing step done; ends the run when the test's count is reached.
void StepDone()
{
    // Callers come here after the change has been made, so with TALVERO_CMD_STOP_AFTER=2 the
    // second change is on disk and nothing after it runs. Unset, or text that is not a number,
    // gives 0 and turns the stop off.
    static int done = 0;
    static const int stopAfter = [] {
        const char* text = std::getenv("TALVERO_CMD_STOP_AFTER");
        return text == nullptr ? 0 : std::atoi(text);
    }();
    if (stopAfter > 0 && ++done == stopAfter)
        ::_exit(137);
}

// Only the separators change; a drive letter stays in place, so "C:\a" becomes "C:/a" and does not
// count as a full path later on.
std::string LocalPath(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

// Drops each quote wherever it stands, so `"a b"\c` becomes `a b\c`. It is used after a word has
// been cut out, when the quotes have done their work of protecting blanks and operators.
std::string Unquoted(const std::string& word)
{
    std::string out;
    for (const char c : word) {
        if (c != '"')
            out += c;
    }
    return out;
}

// The length check comes first, so the loop can index both strings. The casts keep tolower within
// its defined range for bytes above 127.
bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// One redirection as written. With `toOut` set there is no target: the stream takes whatever
// output is in force when Runner::Run reaches it.
struct Redirect {
    int fd = 1; // 1 or 2
    bool append = false;
    bool toOut = false; // 2>&1
    std::string target; // a path, or "nul"
};

// One node of the command tree; which fields count depends on `kind`. A node owns its children.
// `right` stays null for an if without else, and only Simple and Block nodes get redirections from
// the parser.
struct Node {
    enum Kind { Simple, Block, If, Then, And, Or, Pipe } kind = Simple;
    std::string name;              // Simple: the command word, unquoted
    std::string echoText;          // Simple echo: the text as written
    std::vector<std::string> args; // Simple: the words after the command, unquoted
    bool negate = false;           // If: "not"
    std::string existPath;         // If
    std::unique_ptr<Node> left;    // Then/And/Or/Pipe; If: body; Block: content
    std::unique_ptr<Node> right;   // Then/And/Or/Pipe; If: else
    std::vector<Redirect> redirects;
};

// Recursive descent over the line, one method for each binding strength: ParseThen is loosest,
// then ParseAndOr, ParsePipe and ParseCommand. `a & b && c | d` becomes Then(a, And(b, Pipe(c,
// d))). `depth` counts the open blocks; a ")" closes something only when it is above 0 and is an
// ordinary character otherwise. Nothing is run while parsing.
class Parser {
public:
    explicit Parser(std::string text) : s_(std::move(text))
    {
        // Checked over the whole text, inside quotes too, so the methods below never meet these
        // characters.
        for (const char c : s_) {
            if (c == '%' || c == '!' || c == '^' || c == '<' || c == '\n' || c == '\r')
                throw Refused(std::string("not in the grammar: ") + c);
        }
    }

    std::unique_ptr<Node> Parse()
    {
        auto node = ParseThen(0);
        SkipBlanks();
        // Text can be left over when a command ends before the line does, as in `(a) b`, where
        // only redirections, an operator or the end may follow the block.
        if (i_ != s_.size())
            throw Refused("unexpected text at " + std::to_string(i_) + ": " + s_.substr(i_, 20));
        return node;
    }

private:
    void SkipBlanks()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
    }
    // i_ never passes the end of s_, which compare needs; at the end itself the comparison just
    // fails.
    bool At(const char* op) const { return s_.compare(i_, std::strlen(op), op) == 0; }
    // Inside a block the closing ")" counts as the end too. It is not consumed here; ParseBlock
    // takes it.
    bool AtEnd(int depth) const { return i_ >= s_.size() || (depth > 0 && s_[i_] == ')'); }

    // Callers pass the tree built so far as `a`, so chains lean to the left and run in written
    // order.
    std::unique_ptr<Node> Join(Node::Kind kind, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(a);
        n->right = std::move(b);
        return n;
    }

    // Parses commands joined by a single "&", the loosest operator.
    std::unique_ptr<Node> ParseThen(int depth)
    {
        auto node = ParseAndOr(depth);
        for (;;) {
            SkipBlanks();
            // ParseAndOr has already consumed each "&&" it could, and the second test keeps half
            // of one from being read as a single "&".
            if (At("&") && !At("&&")) {
                ++i_;
                SkipBlanks();
                // A trailing "&" is allowed: `a &` and `(a & )` both mean just `a`.
                if (AtEnd(depth))
                    break;
                node = Join(Node::Then, std::move(node), ParseAndOr(depth));
                continue;
            }
            break;
        }
        return node;
    }

    // "&&" and "||" are taken from left to right as they come: `a && b || c` becomes Or(And(a, b),
    // c), so c runs when either a or b fails.
    std::unique_ptr<Node> ParseAndOr(int depth)
    {
        auto node = ParsePipe(depth);
        for (;;) {
            SkipBlanks();
            if (At("&&")) {
                i_ += 2;
                node = Join(Node::And, std::move(node), ParsePipe(depth));
            } else if (At("||")) {
                i_ += 2;
                node = Join(Node::Or, std::move(node), ParsePipe(depth));
            } else {
                break;
            }
        }
        return node;
    }

    // Binds tightest of the operators. "||" has to be ruled out, or its first half would be taken
    // for a pipe.
    std::unique_ptr<Node> ParsePipe(int depth)
    {
        auto node = ParseCommand(depth);
        for (;;) {
            SkipBlanks();
            if (At("|") && !At("||")) {
                ++i_;
                node = Join(Node::Pipe, std::move(node), ParseCommand(depth));
            } else {
                break;
            }
        }
        return node;
    }

    // A word: up to a blank or an operator outside quotes; quotes kept.
    std::string Word(int depth)
    {
        std::string w;
        bool quoted = false;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            // Quotes toggle, so blanks and operators between them belong to the word: `"a & b"c`
            // is a single word. They stay in the result, which lets callers tell a quoted `"if"`
            // from the keyword.
            if (c == '"')
                quoted = !quoted;
            else if (!quoted &&
                     (c == ' ' || c == '\t' || c == '&' || c == '|' || c == '>' || c == '(' || (c == ')' && depth > 0)))
                break;
            w += c;
            ++i_;
        }
        if (quoted)
            throw Refused("a quote is not closed");
        return w;
    }

    // Reads one redirection at the current position, or returns false with nothing consumed. It is
    // tried only where a word could start, so in `a2>x` the 2 belongs to the word and the output
    // is redirected, while `a 2>x` redirects the errors.
    bool ParseRedirect(std::vector<Redirect>& out, int depth)
    {
        Redirect r;
        // Must be tried before "2>", which would match the same text and then find no file name in
        // front of the "&".
        if (At("2>&1")) {
            i_ += 4;
            r.fd = 2;
            r.toOut = true;
            out.push_back(r);
            return true;
        }
        if (At("2>")) {
            r.fd = 2;
            // Steps over the 2; the ">" itself is skipped below for both forms.
            ++i_;
        } else if (!At(">")) {
            return false;
        }
        ++i_;
        if (At(">")) {
            r.append = true;
            ++i_;
        }
        SkipBlanks();
        r.target = Unquoted(Word(depth));
        if (r.target.empty())
            throw Refused("a redirection names no file");
        out.push_back(r);
        return true;
    }

    // Collects the redirections after a block in written order, which matters because Runner
    // applies them in that order.
    void ParseRedirects(Node& node, int depth)
    {
        for (;;) {
            SkipBlanks();
            if (!ParseRedirect(node.redirects, depth))
                return;
        }
    }

    // The content is parsed one level deeper so that its ")" ends it; redirections after the ")"
    // belong to the whole block and are read at the outer depth.
    std::unique_ptr<Node> ParseBlock(int depth)
    {
        ++i_; // (
        auto block = std::make_unique<Node>();
        block->kind = Node::Block;
        block->left = ParseThen(depth + 1);
        SkipBlanks();
        if (i_ >= s_.size() || s_[i_] != ')')
            throw Refused("a block is not closed");
        ++i_;
        ParseRedirects(*block, depth);
        return block;
    }

    // Reads a block, an if, or a simple command with its arguments and redirections. Redirections
    // may stand between arguments: `prog a >f b` has the arguments a and b.
    std::unique_ptr<Node> ParseCommand(int depth)
    {
        SkipBlanks();
        if (i_ >= s_.size())
            throw Refused("a command is missing");
        if (s_[i_] == '(')
            return ParseBlock(depth);
        const std::size_t start = i_;
        const std::string first = Word(depth);
        if (first.empty())
            throw Refused("a command is missing at " + std::to_string(start));
        if (EqualsIgnoringCase(first, "if"))
            return ParseIf(depth);
        auto node = std::make_unique<Node>();
        node->name = Unquoted(first);
        const bool echo = EqualsIgnoringCase(first, "echo");
        if (echo && i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_; // the one blank after echo is not part of its text
        // Each turn takes at least one character or leaves the loop: blanks, operators, ">" and
        // "(" are dealt with before Word is called, so Word cannot come back without having moved.
        for (;;) {
            if (echo) {
                // The text runs to the next operator, blanks included.
                while (i_ < s_.size()) {
                    const char c = s_[i_];
                    // Quotes do not protect operators in echo's text; they are kept as plain
                    // characters. `echo a b>f` gives the text `a b`.
                    if (c == '&' || c == '|' || c == '>' || (c == ')' && depth > 0) || At("2>&1"))
                        break;
                    node->echoText += c;
                    ++i_;
                }
                if (i_ < s_.size() && (s_[i_] == '>' || At("2>&1"))) {
                    ParseRedirect(node->redirects, depth);
                    // Text after a redirection is still echoed, so the loop goes round again and
                    // adds to echoText.
                    continue;
                }
                break;
            }
            SkipBlanks();
            if (AtEnd(depth) || At("&") || At("|"))
                break;
            if (ParseRedirect(node->redirects, depth))
                continue;
            if (s_[i_] == '(')
                throw Refused("a block inside a command");
            node->args.push_back(Unquoted(Word(depth)));
        }
        return node;
    }

    // How far the body reaches depends on the block: in `if exist f (a) & b` b runs either way,
    // while in `if exist f a & b` both a and b depend on f.
    std::unique_ptr<Node> ParseIf(int depth)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::If;
        SkipBlanks();
        std::string word = Word(depth);
        if (EqualsIgnoringCase(word, "not")) {
            node->negate = true;
            SkipBlanks();
            word = Word(depth);
        }
        if (!EqualsIgnoringCase(word, "exist"))
            throw Refused("only if [not] exist is known");
        SkipBlanks();
        node->existPath = Unquoted(Word(depth));
        SkipBlanks();
        if (i_ < s_.size() && s_[i_] == '(') {
            node->left = ParseBlock(depth);
            SkipBlanks();
            // The word after the block is only tried out. If it is not `else`, the position goes
            // back, so an operator or other text there is read by the callers.
            const std::size_t mark = i_;
            const std::string next = Word(depth);
            if (EqualsIgnoringCase(next, "else")) {
                // A single command, which can itself be a block or another if, so `else if ...`
                // chains work.
                node->right = ParseCommand(depth);
            } else {
                i_ = mark;
            }
        } else {
            // Without a block the rest of the line (or of the enclosing
            // block) is the body, as cmd reads it.
            node->left = ParseThen(depth);
        }
        return node;
    }

    std::string s_;
    std::size_t i_ = 0;
};

// The descriptors a command reads from and writes to. They are passed along as values and
// connected to 0, 1 and 2 only in a child about to run a program, so built-ins can be redirected
// without changing this process's own streams.
struct Io {
    int in = 0;
    int out = 1;
    int err = 2;
};

// Writes directly to the descriptor, without a buffer, so the output keeps its order with that of
// child programs and nothing is held twice after a fork. Short writes are continued; on an error
// the rest is dropped and the caller is not told.
void Write(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Follows links, so a link whose target is gone does not exist here. Folders count as existing.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(LocalPath(path).c_str(), &st) == 0;
}

// Used for messages, which name the file in full. If the current folder can't be read, the name is
// given as it is.
std::string FullPath(const std::string& name)
{
    const std::string local = LocalPath(name);
    if (!local.empty() && local[0] == '/')
        return local;
    char cwd[4096];
    if (::getcwd(cwd, sizeof(cwd)) == nullptr)
        return local;
    return std::string(cwd) + "/" + local;
}

// Copies one file over the target, creating or emptying it. With /l a source that is a symbolic
// link is made again as a link instead of being read. The result is 0 or 1, and a finished copy
// counts as one step.
int Copy(const Node& n, const Io& io)
{
    std::vector<std::string> files;
    bool linkAsLink = false;
    for (const std::string& a : n.args) {
        if (EqualsIgnoringCase(a, "/b") || EqualsIgnoringCase(a, "/y"))
            continue;
        if (EqualsIgnoringCase(a, "/l")) {
            linkAsLink = true;
            continue;
        }
        // Paths here can begin with "/" too, so only short words are taken for switches: `/v` is
        // refused while `/tmp` is a file name.
        if (!a.empty() && a[0] == '/' && a.size() <= 3)
            throw Refused("copy: unknown switch " + a);
        files.push_back(a);
    }
    if (files.size() != 2)
        throw Refused("copy takes a source and a target");
    struct stat source {};
    // lstat looks at the link itself; a source that is not a link falls through to the ordinary
    // copy even with /l.
    if (linkAsLink && ::lstat(LocalPath(files[0]).c_str(), &source) == 0 && S_ISLNK(source.st_mode)) {
        char target[4096];
        // readlink does not end the text with a null, so the target is rebuilt from the returned
        // length.
        const ssize_t length = ::readlink(LocalPath(files[0]).c_str(), target, sizeof(target) - 1);
        ::unlink(LocalPath(files[1]).c_str());
        if (length < 0 || ::symlink(std::string(target, static_cast<std::size_t>(length)).c_str(),
                                    LocalPath(files[1]).c_str()) != 0) {
            Write(io.err, "Access is denied.\r\n");
            Write(io.out, "        0 file(s) copied.\r\n");
            return 1;
        }
        StepDone();
        Write(io.out, "        1 file(s) copied.\r\n");
        return 0;
    }
    const int from = ::open(LocalPath(files[0]).c_str(), O_RDONLY);
    if (from < 0) {
        Write(io.err, "The system cannot find the file specified.\r\n");
        Write(io.out, "        0 file(s) copied.\r\n");
        return 1;
    }
    const int to = ::open(LocalPath(files[1]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = to >= 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t got = ::read(from, buffer, sizeof(buffer));
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        ssize_t done = 0;
        // One write may take only part of the buffer, so it goes on from `done` until all that was
        // read is out.
        while (ok && done < got) {
            const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put <= 0)
                ok = false;
            else
                done += put;
        }
    }
    ::close(from);
    // Some write errors are reported only on closing, so this result counts as well.
    if (to >= 0 && ::close(to) != 0)
        ok = false;
    if (!ok) {
        // A target that could not be opened and a copy that broke off midway get different
        // messages.
        Write(io.err, to < 0 ? "Access is denied.\r\n" : "There is not enough space on the disk.\r\n");
        Write(io.out, "        0 file(s) copied.\r\n");
        return 1;
    }
    StepDone();
    Write(io.out, "        1 file(s) copied.\r\n");
    return 0;
}

// The new name stands for a name in the same folder, as with the real command, so a separator or
// colon in it is an error.
int Rename(const Node& n, const Io& io)
{
    if (n.args.size() != 2)
        throw Refused("ren takes a name and a new name");
    const std::string& newName = n.args[1];
    if (newName.find_first_of("/\\:") != std::string::npos) {
        Write(io.err, "The syntax of the command is incorrect.\r\n");
        return 1;
    }
    const std::string from = LocalPath(n.args[0]);
    const std::size_t slash = from.rfind('/');
    // Keeps the folder part with its slash: `a\old.txt` and `new.txt` give `a/new.txt`, and a bare
    // `old.txt` gives `new.txt`.
    const std::string to = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + newName;
    // rename would silently replace an existing target, so that case is ruled out first.
    if (!Exists(from) || Exists(to)) {
        Write(io.err, "A duplicate file name exists, or the file cannot be found.\r\n");
        return 1;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Write(io.err, "Access is denied.\r\n");
        return 1;
    }
    StepDone();
    return 0;
}

// move /y <name> <name>: the first takes the second's place, replacing it.
int Move(const Node& n, const Io& io)
{
    if (n.args.size() != 3 || !EqualsIgnoringCase(n.args[0], "/y"))
        throw Refused("only move /y <name> <new name> is known");
    const std::string from = LocalPath(n.args[1]);
    const std::string to = LocalPath(n.args[2]);
    struct stat st {};
    // lstat, so that a link is moved as itself even when its target is missing.
    if (::lstat(from.c_str(), &st) != 0) {
        Write(io.err, "The system cannot find the file specified.\r\n");
        return 1;
    }
    // With TALVERO_CMD_REFUSE_REPLACE=1 a move onto an existing name fails as if the file were in
    // use; a move to a free name still works.
    const char* refuse = std::getenv("TALVERO_CMD_REFUSE_REPLACE");
    const bool inUse = refuse != nullptr && std::string(refuse) == "1" && ::lstat(to.c_str(), &st) == 0;
    if (inUse || ::rename(from.c_str(), to.c_str()) != 0) {
        Write(io.err, "Access is denied.\r\n");
        Write(io.out, "        0 file(s) moved.\r\n");
        return 1;
    }
    StepDone();
    Write(io.out, "        1 file(s) moved.\r\n");
    return 0;
}

// dir /b /a:-d-l <name>: the name when it is neither a folder nor a link.
int List(const Node& n, const Io& io)
{
    if (n.args.size() != 3 || !EqualsIgnoringCase(n.args[0], "/b") || !EqualsIgnoringCase(n.args[1], "/a:-d-l"))
        throw Refused("only dir /b /a:-d-l <name> is known");
    struct stat st {};
    // lstat again: stat would follow a link and report what it points to.
    if (::lstat(LocalPath(n.args[2]).c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
        Write(io.err, "File Not Found\r\n");
        return 1;
    }
    const std::string& name = n.args[2];
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // printed.
    Write(io.out, name.substr(name.find_last_of("/\\") + 1) + "\r\n");
    return 0;
}

// Takes the files one by one: a missing one is reported and the rest are still handled. Each file
// removed counts as a step of its own.
int Delete(const Node& n, const Io& io)
{
    for (const std::string& a : n.args) {
        if (EqualsIgnoringCase(a, "/f") || EqualsIgnoringCase(a, "/q"))
            continue;
        if (!a.empty() && a[0] == '/' && a.size() <= 3)
            throw Refused("del: unknown switch " + a);
        if (!Exists(a)) {
            Write(io.err, "Could Not Find " + FullPath(a) + "\r\n");
            continue;
        }
        if (::unlink(LocalPath(a).c_str()) != 0)
            Write(io.err, FullPath(a) + "\r\nAccess is denied.\r\n");
        else
            StepDone();
    }
    return 0; // del leaves the error level as it is for a file it can't find
}

// Changes the folder of this process, so it holds for the commands that follow, after the end of a
// block too. On the left of a pipe it ends with the forked child.
int ChangeFolder(const Node& n, const Io& io)
{
    if (n.args.size() != 2 || !EqualsIgnoringCase(n.args[0], "/d"))
        throw Refused("only cd /d <folder> is known");
    if (::chdir(LocalPath(n.args[1]).c_str()) != 0) {
        Write(io.err, "The system cannot find the path specified.\r\n");
        return 1;
    }
    return 0;
}

// Runs a program in a child process and waits for it. The result is the child's exit code, or 1
// when the fork failed or a signal ended the child.
int RunProgram(const Node& n, const Io& io)
{
    const std::string program = LocalPath(n.name);
    if (program.empty() || program[0] != '/' || ::access(program.c_str(), X_OK) != 0) {
        Write(io.err, "'" + n.name +
                          "' is not recognized as an internal or external command,\r\noperable program or "
                          "batch file.\r\n");
        // Not zero, so "||" after a program that isn't there runs its right side and "&&" skips
        // it.
        return 9009;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(io.in, 0);
        ::dup2(io.out, 1);
        ::dup2(io.err, 2);
        // The first element is the program's own name, as main expects; the strings must live
        // until execv because `argv` only points into them.
        std::vector<std::string> args = {program};
        args.insert(args.end(), n.args.begin(), n.args.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return 1;
    int status = 0;
    // A signal can interrupt the wait, in which case it is started again so that the child's
    // status is not lost.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Walks the tree and runs it. Run applies a node's redirections and RunBody acts on its kind,
// calling Run again for the children. It keeps no state of its own: what lasts between commands is
// in the file system and in the process, such as the current folder.
class Runner {
public:
    // `io` is a copy, so redirections hold for this node and what is below it and are gone for the
    // next command.
    int Run(const Node& node, Io io)
    {
        std::vector<int> opened;
        for (const Redirect& r : node.redirects) {
            int fd = -1;
            if (r.toOut) {
                // Redirections apply from left to right: in `>log 2>&1` the output is the log by
                // the time errors take it over, so both end up there. This descriptor is borrowed
                // and so is not added to `opened`.
                fd = io.out;
            } else {
                const std::string target = EqualsIgnoringCase(r.target, "nul") ? "/dev/null" : LocalPath(r.target);
                fd = ::open(target.c_str(), O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC), 0644);
                if (fd < 0) {
                    Write(io.err, "The system cannot find the path specified.\r\n");
                    for (const int o : opened)
                        ::close(o);
                    // The command does not run when a redirection can't be opened; the 1 returned
                    // lets "||" react to it.
                    return 1;
                }
                opened.push_back(fd);
            }
            (r.fd == 1 ? io.out : io.err) = fd;
        }
        // The files are already open here, so a relative target belongs to the folder that was
        // current before the command, even when the command is cd.
        const int code = RunBody(node, io);
        for (const int o : opened)
            ::close(o);
        return code;
    }

private:
    int RunBody(const Node& n, const Io& io)
    {
        switch (n.kind) {
        case Node::Block: return Run(*n.left, io);
        // The left result is dropped; the last command decides.
        case Node::Then: Run(*n.left, io); return Run(*n.right, io);
        case Node::And: {
            const int code = Run(*n.left, io);
            // When the right side is skipped the left code is passed on, so in `a && b || c` a
            // failing a still leads to c.
            return code == 0 ? Run(*n.right, io) : code;
        }
        case Node::Or: {
            const int code = Run(*n.left, io);
            return code != 0 ? Run(*n.right, io) : code;
        }
        case Node::Pipe: return RunPipe(n, io);
        case Node::If:
            // Runs the body for an existing name without `not`, or a missing name with it; the
            // other two cases go to else, or give 0 when there is none.
            if (Exists(n.existPath) != n.negate)
                return Run(*n.left, io);
            return n.right ? Run(*n.right, io) : 0;
        case Node::Simple: return RunSimple(n, io);
        }
        return 1;
    }

    // The left side runs in a forked child and the right side in this process, with the pipe
    // between them. The right side's code is the result.
    int RunPipe(const Node& n, const Io& io)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return 1;
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(ends[0]);
            Io left = io;
            // Only the output goes into the pipe; errors keep their place unless redirected with
            // 2>&1.
            left.out = ends[1];
            ::_exit(Run(*n.left, left));
        }
        ::close(ends[1]);
        // This process has closed its writing end by now; otherwise the right side would wait
        // forever for the end of its input.
        Io right = io;
        right.in = ends[0];
        const int code = Run(*n.right, right);
        ::close(ends[0]);
        // The reading end is closed before the wait, so a left side that is still writing gets an
        // error instead of blocking on a full pipe that no one reads.
        int status = 0;
        while (writer > 0 && ::waitpid(writer, &status, 0) < 0 && errno == EINTR) {}
        return code;
    }

    // Built-in names are matched without regard to case; any other name goes to RunProgram.
    int RunSimple(const Node& n, const Io& io)
    {
        if (EqualsIgnoringCase(n.name, "echo")) {
            Write(io.out, n.echoText + "\r\n");
            // Counts as a step when its first redirection names a target; plain output changes no
            // file.
            if (!n.redirects.empty() && !n.redirects[0].toOut)
                StepDone();
            return 0;
        }
        if (EqualsIgnoringCase(n.name, "cd"))
            return ChangeFolder(n, io);
        if (EqualsIgnoringCase(n.name, "copy"))
            return Copy(n, io);
        if (EqualsIgnoringCase(n.name, "ren"))
            return Rename(n, io);
        if (EqualsIgnoringCase(n.name, "del"))
            return Delete(n, io);
        if (EqualsIgnoringCase(n.name, "move"))
            return Move(n, io);
        if (EqualsIgnoringCase(n.name, "dir"))
            return List(n, io);
        return RunProgram(n, io);
    }
};

// Checks what can be checked before anything runs: every built-in's form.
void CheckForms(const Node& n)
{
    // Both sides are visited, whichever would run, so a wrong form in an else that is never
    // reached still refuses the whole line.
    if (n.left)
        CheckForms(*n.left);
    if (n.right)
        CheckForms(*n.right);
    if (n.kind != Node::Simple)
        return;
    // Built-ins of the real interpreter that are not provided. Naming them here gives a clearer
    // message than the full-path rule at the end would.
    static const char* const refused[] = {"set",   "for",  "goto", "call",  "start", "rd",    "rmdir",  "md",
                                          "mkdir", "type", "exit", "pushd", "popd",  "erase", "rename", "xcopy"};
    for (const char* r : refused) {
        if (EqualsIgnoringCase(n.name, r))
            throw Refused("not a command this interpreter knows: " + n.name);
    }
    const std::string lower = n.name;
    if (EqualsIgnoringCase(n.name, "cd") && (n.args.size() != 2 || !EqualsIgnoringCase(n.args[0], "/d")))
        throw Refused("only cd /d <folder> is known");
    if (EqualsIgnoringCase(n.name, "ren") && n.args.size() != 2)
        throw Refused("ren takes a name and a new name");
    if (EqualsIgnoringCase(n.name, "move") && (n.args.size() != 3 || !EqualsIgnoringCase(n.args[0], "/y")))
        throw Refused("only move /y <name> <new name> is known");
    if (EqualsIgnoringCase(n.name, "dir") &&
        (n.args.size() != 3 || !EqualsIgnoringCase(n.args[0], "/b") || !EqualsIgnoringCase(n.args[1], "/a:-d-l")))
        throw Refused("only dir /b /a:-d-l <name> is known");
    // Whatever is left is a program, and its name must start with a slash after conversion.
    // `\bin\x` passes, while `x.exe` and `C:\x.exe` are refused.
    if (!EqualsIgnoringCase(n.name, "echo") && !EqualsIgnoringCase(n.name, "cd") &&
        !EqualsIgnoringCase(n.name, "copy") && !EqualsIgnoringCase(n.name, "ren") &&
        !EqualsIgnoringCase(n.name, "del") && !EqualsIgnoringCase(n.name, "move") &&
        !EqualsIgnoringCase(n.name, "dir") && (n.name.empty() || LocalPath(n.name)[0] != '/'))
        throw Refused("a program must be named by its full path: " + n.name);
}

} // namespace

// Cuts the program name and the switches off the command line, parses and checks the rest, then
// runs it. The exit code is 2 for a refusal, otherwise the code of the commands.
int main()
{
    const char* whole = std::getenv("TALVERO_COMMAND_LINE");
    if (whole == nullptr) {
        std::fputs("cmd.exe: no command line\n", stderr);
        return 2;
    }
    std::string line = whole;
    // The program's own name, as Windows reads it.
    std::size_t i = 0;
    bool quoted = false;
    // The name ends at the first blank outside quotes, so `"C:\a b\cmd.exe" /d` is split after the
    // closing quote.
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
        if (line[i] == '"')
            quoted = !quoted;
        ++i;
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    const std::string prefix = "/d /s /c ";
    // Compared exactly: these switches in this order and in lower case, with single blanks between
    // them.
    if (line.compare(i, prefix.size(), prefix) != 0) {
        std::fputs("cmd.exe: only /d /s /c \"<commands>\" is known\n", stderr);
        return 2;
    }
    std::string body = line.substr(i + prefix.size());
    // /s: the first and the last quote of the rest go, the rest is taken as it stands.
    const std::size_t first = body.find('"');
    const std::size_t last = body.rfind('"');
    // The first quote must open the rest, and there must be a second one; this covers a rest
    // without any quote too.
    if (first != 0 || last == first) {
        std::fputs("cmd.exe: the commands are not between quotes\n", stderr);
        return 2;
    }
    // `""C:\a b.exe" x"` becomes `"C:\a b.exe" x`: the inner quotes stay for the parser, and text
    // after the last quote is kept.
    body = body.substr(1, last - 1) + body.substr(last + 1);
    std::unique_ptr<Node> tree;
    try {
        // Parsing and checking both finish before the first command runs, so a refusal at this
        // point leaves the files untouched.
        tree = Parser(body).Parse();
        CheckForms(*tree);
    } catch (const Refused& refused) {
        std::fprintf(stderr, "cmd.exe: refused: %s\n", refused.what());
        return 2;
    }
    try {
        // Starts with the process's own streams: 0, 1 and 2.
        return Runner().Run(*tree, Io{});
    } catch (const Refused& refused) {
        std::fprintf(stderr, "cmd.exe: refused: %s\n", refused.what());
        return 2;
    }
}
