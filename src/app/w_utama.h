#pragma once

#include "runtime/frame_window.h"

class MUtama;
class Program;

// The program's MDI frame. Its own logic is to centre itself when it opens; everything else belongs
// to the menu and the sheets.
class WUtama : public runtime::FrameWindow {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 3187;
    static constexpr int kDesignedHeight = 1821;

    explicit WUtama(Program& program);
    ~WUtama() override;

    MUtama& menu() const { return *m_utama_; }

    void openStep() override;

private:
    Program& program_;
    MUtama* m_utama_;
};
