#pragma once

namespace ZEL::UIA {

// What every picture knows about itself besides its pixels.
class PictureProperties {
public:
    virtual ~PictureProperties() = default;

    bool transparent() const { return m_transparent; }
    // Stores the flag, then calls the change hook.
    virtual void setTransparent(bool value)
    {
        m_transparent = value;
        changed();
    }
    // Called after a property changed; does nothing here.
    virtual void changed() {}

private:
    bool m_transparent = false;
};

} // namespace ZEL::UIA
