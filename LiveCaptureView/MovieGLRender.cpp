/*
 * Supplies the vertex shader that projects a position and passes its texture coordinate on, and
 * the matrix for that projection.
 */
#include "MovieGLRender.h"

const char *MovieGLRender::vertexShaderString() {
    return "attribute vec4 position; attribute vec2 texcoord; uniform mat4 modelViewProjectionMatrix; varying vec2 "
           "v_texcoord; void main() { gl_Position = modelViewProjectionMatrix * position; v_texcoord = texcoord.xy; }";
}

// Each side pair must differ, as its difference is a divisor. With left 0 and right 480 the scale
// is 2/480 and the offset -1, so x = 240 lands on 0.
void MovieGLRender::mat4f_LoadOrthoWithLeft(float left, float right, float bottom, float top, float near, float far,
                                            float *mout) {
    const float rl = right - left, tb = top - bottom, fn = far - near;
    for (int i = 0; i < 16; ++i) mout[i] = 0;
    mout[0] = 2.0f / rl;
    mout[5] = 2.0f / tb;
    mout[10] = -2.0f / fn;
    mout[12] = -(right + left) / rl;
    mout[13] = -(top + bottom) / tb;
    mout[14] = -(far + near) / fn;
    mout[15] = 1.0f;
}
