// The terminal lent to a program in terminal mode: its saved settings and raw mode, the signal
// handlers that give it back as it was when the program is ended or stopped from outside and
// draw the screen again when it resumes, and the resize and resume flags those handlers raise.
// In plain mode only the keys of a terminal are lent: its settings, no screen. One session at a
// time; everything a signal handler touches lives here.
#pragma once

#include <cstddef>

#include "engine/cells/screen.h"
#include "engine/codec/fixed_text.h"
#include "engine/codec/renderer.h"

namespace vorn::tty {

// Saves the settings of the terminal on `in_fd` and puts it in raw mode: no echo, no line
// editing, no flow control, Enter as CR; Ctrl-C, Ctrl-\ and Ctrl-Z still raise their signals.
// False (nothing changed) when `in_fd` is not a terminal.
bool EnterRaw(int in_fd);

// Installs the handlers: SIGTSTP gives the terminal on `out_fd` back and stops, SIGCONT takes it
// again and draws `screen` at once; SIGWINCH asks for a repaint. A signal that ends the program
// (see ending_signals.h) draws `screen` as it stands and gives the terminal back. Handlers draw
// in `palette`, as the display does. Signals that were ignored stay ignored.
void Install(int out_fd, const Screen& screen, Palette palette);

// What a terminal too small for `screen` is left showing when the program ends, so that the user
// still sees how it ended: the terminal cleared, then the screen's rows down to the last one that
// is not blank as plain text, each as UTF-8 without its trailing blanks. Allocates nothing, so
// that the handler of a signal that ends the program writes the same.
void AppendScreenAsText(const Screen& screen, FixedText& out);

// Gives the terminal back (settings, colours, cursor shape and visibility, the cursor on the
// line after `prompt_row`, or on a new line when 0) and removes the handlers.
void Leave(int prompt_row);

// Where the shell's prompt goes if a signal ends the program: the line after this terminal row
// (0: on a new line). Kept current by each drawing.
void SetPromptRow(int row);

// True once after the terminal was resized, or after the program was resumed.
bool TakeResized();
bool TakeResumed();
// True once after a resume drew the screen itself, having pushed what the terminal showed up
// into its scrollback: the terminal then shows the screen, but not what the display last drew.
bool TakePushedUp();
// Set while the display draws, on whichever thread: a resume then leaves the drawing to it, and
// a signal that ends the program lets a drawing on another thread finish first.
void SetDrawing(bool drawing);
// True once a signal is ending the program: no drawing starts any more.
bool Ending();

// Plain mode with the keys typed on the terminal `in_fd` (the screen goes to a pipe or a file, or
// to that terminal as plain text): saves its settings and takes it out of its line mode and echo
// as EnterRaw does, so that each key reaches the program as it is typed; its output is left as
// it is, and nothing is ever written to it. Installs the handlers: SIGTSTP gives the settings
// back and stops, SIGCONT takes the terminal again once the program is in its foreground, and a
// signal that ends the program gives them back. False (nothing changed) when `in_fd` is not a
// terminal, when the program is not in its foreground (taking it would stop the program), or
// when the terminal is not in its line mode: another program of the pipeline (a pager) has it,
// and keys already come as they are typed.
bool LendKeys(int in_fd);
// Takes the lent keys again where a stop gave them back and the program has come into the
// terminal's foreground since without a SIGCONT to tell it (fg of a job that bg had sent on).
// Cheap when there is nothing to do: called at every look at the keys.
void ResumeKeys();
// While `by_line`, the lent terminal has its own settings back, so that a line is typed with its
// echo and editing (an answer to a question, the terminal read as a text file); afterwards keys
// come as they are typed again. Nothing when no keys are lent.
void KeysByLine(bool by_line);
// Gives the lent terminal's settings back, unless something else has changed them since, and
// removes the handlers.
void ReturnKeys();

// The terminal's size; false when `fd` is not a terminal.
bool Size(int fd, int* columns, int* rows);

}  // namespace vorn::tty
