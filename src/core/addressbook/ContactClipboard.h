#pragma once
// The contact clipboard shared by the whole process: the numbers of the last copy or cut, and
// for a cut the folder they were cut from. Held by AppContext; replaced by each copy or cut,
// left as it is by a paste.
#include <string>
#include <vector>

namespace dovl {

class ContactClipboard {
public:
    void Fill(std::vector<std::string> numbers, bool cut, int sourceFolder) {
        m_numbers = std::move(numbers);
        m_cut = cut;
        m_source = sourceFolder;
    }
    void Clear() { Fill({}, false, 0); }

    bool Empty() const { return m_numbers.empty(); }
    const std::vector<std::string>& Numbers() const { return m_numbers; }
    bool IsCut() const { return m_cut; }
    int SourceFolder() const { return m_source; }

private:
    std::vector<std::string> m_numbers;
    bool m_cut = false;
    int m_source = 0;
};

}  // namespace dovl
