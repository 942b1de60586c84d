// Uses the installed library from outside: builds smooth and flat meshes and checks their
// counts, and calls into the math and text parts, so that the installed archive is needed, not
// just the headers.
#include "Cubesphere.h"
#include "Matrices.h"
#include "Tokenizer.h"

#include <iostream>

namespace {

int failures = 0;

void expect(const char* what, unsigned int actual, unsigned int expected)
{
    if (actual != expected) {
        std::cout << what << ": " << actual << ", expected " << expected << std::endl;
        ++failures;
    }
}

} // namespace

int main()
{
    // s = 3: smooth has 6 (s + 1)^2 vertices, flat 24 s^2; both 36 s^2 indices.
    Cubesphere sphere(2.0f, 3, true);
    expect("smooth vertices", sphere.getVertexCount(), 96);
    expect("smooth indices", sphere.getIndexCount(), 324);
    sphere.setSmooth(false);
    expect("flat vertices", sphere.getVertexCount(), 216);
    expect("flat indices", sphere.getIndexCount(), 324);

    Matrix4 m;
    m.translate(1, 2, 3);
    expect("translation z", unsigned(m[14]), 3);

    Tokenizer words("radius 1  subdivision 40", " ");
    expect("tokens", unsigned(words.split().size()), 4);

    std::cout << (failures ? "consumer: FAILED" : "consumer: OK") << std::endl;
    return failures ? 1 : 0;
}
